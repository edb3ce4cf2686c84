// The store's read path: readers that never wait for the writer, the list that writes nothing
// while no period needs rotating, entry counts kept right by every kind of change, and an index
// behind every lookup by foreign key.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>

#include "backend/sqlite_db.h"
#include "backend/store.h"

namespace kestrova::backend::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kNow = 1804680000;
using Counts = std::pair<int64_t, int64_t>;  // total entries, total users

class StoreFileTest : public ::testing::Test {
 protected:
  StoreFileTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrova-store-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "backend.sqlite").string();
  }
  ~StoreFileTest() override { std::filesystem::remove_all(dir_); }

  // A raw connection of its own, as another process would have.
  sqlite3* Raw() {
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    return db;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(StoreFileTest, AReaderSeesTheLastCommitWhileTheWriterHoldsItsTransaction) {
  Db db;
  ASSERT_TRUE(db.Open(path_));
  ASSERT_TRUE(db.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);"));
  auto lock = db.Lock();
  Txn txn(db);
  ASSERT_TRUE(txn.ok());
  ASSERT_TRUE(db.Exec("INSERT INTO t VALUES (2);"));
  auto read = std::async(std::launch::async, [&] {
    auto reader = db.Read();
    return Stmt(reader.db(), "SELECT COUNT(*) FROM t").FirstInt();
  });
  if (read.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
    lock.unlock();  // lets a reader stuck on the writer's lock finish before failing
    read.wait();
    FAIL() << "the reader waited for the writer";
  }
  EXPECT_EQ(read.get(), 1);
  ASSERT_TRUE(txn.Commit());
  auto reader = db.Read();
  EXPECT_EQ(Stmt(reader.db(), "SELECT COUNT(*) FROM t").FirstInt(), 2);
}

// The WAL is copied back by a thread of its own; under writes that never pause it must still
// start over now and then instead of growing for ever.
TEST_F(StoreFileTest, TheWalStaysBoundedUnderSteadyWrites) {
  Db db;
  ASSERT_TRUE(db.Open(path_));
  ASSERT_TRUE(db.Exec("CREATE TABLE t (v INTEGER, pad BLOB); CREATE INDEX t_by_v ON t (v);"));
  for (int i = 0; i < 10000; ++i) {
    auto lock = db.Lock();
    ASSERT_TRUE(Stmt(db, "INSERT INTO t (v, pad) VALUES (?, zeroblob(600))").Bind(1, (i * 7919) % 10007).Run());
  }
  // Each commit adds two or three pages; without the WAL starting over it would hold them all.
  const auto wal = std::filesystem::file_size(path_ + "-wal");
  EXPECT_LT(wal, 3u * Db::kWalCapPages * (4096 + 24)) << "WAL of " << wal << " bytes";
  auto reader = db.Read();
  EXPECT_EQ(Stmt(reader.db(), "SELECT COUNT(*) FROM t").FirstInt(), 10000);
}

TEST_F(StoreFileTest, ReadersCannotWrite) {
  Db db;
  ASSERT_TRUE(db.Open(path_));
  ASSERT_TRUE(db.Exec("CREATE TABLE t (v INTEGER);"));
  auto reader = db.Read();
  EXPECT_FALSE(Stmt(reader.db(), "INSERT INTO t VALUES (1)").Run());
}

TEST_F(StoreFileTest, TheListWritesNothingWhileNoPeriodHasEnded) {
  Store store;
  ASSERT_TRUE(store.Open(path_));
  NewRaffle daily;
  daily.name = "Daily";
  daily.start_at = kNow - 3600;
  daily.end_at = kNow + 3600;
  daily.recurrence_rule = 1;
  ASSERT_TRUE(store.AddRaffle(daily));
  ASSERT_EQ(store.ListRaffles(kNow).size(), 1u);

  // Another connection holds the write lock: a list that wanted to write would wait 5 s.
  sqlite3* other = Raw();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO meta VALUES ('x', 'y');", nullptr, nullptr, nullptr), SQLITE_OK);
  auto t = Clock::now();
  EXPECT_EQ(store.ListRaffles(kNow + 60).size(), 1u);
  EXPECT_EQ(store.CurrentPeriodicRaffles(kNow + 60).size(), 1u);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 1.0);
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Once the day has ended the next list rotates it.
  auto listed = store.ListRaffles(kNow + 3601);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed.back().start_at, kNow + 3600);
}

TEST_F(StoreFileTest, KeptEntryCountsFollowEveryChangeAndAreFilledForAnOlderDatabase) {
  auto counts = [](Store& s, int64_t id) {
    auto r = s.GetRaffle(id);
    return std::make_pair(r ? r->total_entries : -1, r ? r->total_users : -1);
  };
  int64_t id = 0;
  {
    Store store;
    ASSERT_TRUE(store.Open(path_));
    NewRaffle r;
    r.name = "R";
    r.start_at = kNow - 10;
    r.end_at = kNow + 1000;
    id = store.AddRaffle(r).value_or(0);
    for (const char* email : {"a@x.com", "b@x.com"}) {
      NewUser u;
      u.email = email;
      u.password_hash = "h";
      u.tickets = 100;
      ASSERT_TRUE(store.AddUser(u));
    }
    std::string a = store.FindUserByEmail("a@x.com")->lid, b = store.FindUserByEmail("b@x.com")->lid;
    ASSERT_EQ(store.Join(id, 3, a, kNow).status, "success");
    ASSERT_EQ(store.Join(id, 2, a, kNow).status, "success");
    ASSERT_TRUE(store.AddEntry(id, b, 4, 0, kNow));
    EXPECT_EQ(counts(store, id), Counts(9, 2));
    EXPECT_EQ(store.EntryCount(id), 9);
  }
  // Changes made by other code, straight in SQL.
  sqlite3* raw = Raw();
  ASSERT_EQ(sqlite3_exec(raw,
                         "DELETE FROM entries WHERE id = (SELECT MIN(id) FROM entries);"
                         "UPDATE entries SET entries = entries + 10 WHERE entries = 4;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    Store store;
    ASSERT_TRUE(store.Open(path_));
    EXPECT_EQ(counts(store, id), Counts(16, 2));
  }
  // A database from before the counts were kept: no columns, no triggers.
  ASSERT_EQ(sqlite3_exec(raw,
                         "DROP TRIGGER entries_counted_on_insert; DROP TRIGGER entries_counted_on_delete;"
                         "DROP TRIGGER entries_counted_on_update;"
                         "ALTER TABLE raffles DROP COLUMN total_entries; ALTER TABLE raffles DROP COLUMN total_users;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(raw);
  sqlite3_close(raw);
  Store store;
  ASSERT_TRUE(store.Open(path_));
  EXPECT_EQ(counts(store, id), Counts(16, 2));
}

// The draw pass runs on six endpoints: it must find the raffles still to draw without sorting every
// raffle or passing the drawn ones, in a new database and in one made before the index.
TEST_F(StoreFileTest, TheDrawPassFindsRafflesToDrawByIndexAlsoInAnOlderDatabase) {
  auto usesIndex = [](Store& store) {
    bool index = false, sorts = false;
    for (const std::string& step : store.QueryPlan(kDueDrawsSql)) {
      index = index || step.find("USING INDEX raffles_awaiting_draw") != std::string::npos;
      sorts = sorts || step.find("TEMP B-TREE") != std::string::npos;
    }
    return index && !sorts;
  };
  auto ended = [](Store& store, const char* name, int64_t end) {
    NewRaffle r;
    r.name = name;
    r.start_at = kNow - 7200;
    r.end_at = end;
    return store.AddRaffle(r).value_or(0);
  };
  sqlite3* raw = Raw();
  auto marked = [&] {
    std::string out;
    sqlite3_exec(
        raw, "SELECT group_concat(draw_recorded, '') FROM (SELECT draw_recorded FROM raffles ORDER BY id)",
        [](void* text, int, char** values, char**) {
          *static_cast<std::string*>(text) = values[0] ? values[0] : "";
          return 0;
        },
        &out, nullptr);
    return out;
  };
  int64_t second = 0;
  {
    Store store;
    ASSERT_TRUE(store.Open(path_));
    EXPECT_TRUE(usesIndex(store));
    ended(store, "First", kNow - 60);
    ASSERT_EQ(store.DrawEnded(kNow).size(), 1u);
    second = ended(store, "Second", kNow - 30);
  }
  EXPECT_EQ(marked(), "10");
  // A database from before the index: no mark, no triggers.
  ASSERT_EQ(sqlite3_exec(raw,
                         "DROP INDEX raffles_awaiting_draw; DROP TRIGGER raffle_draw_recorded;"
                         "DROP TRIGGER raffle_draw_removed; ALTER TABLE raffles DROP COLUMN draw_recorded;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(raw);
  Store store;
  ASSERT_TRUE(store.Open(path_));
  EXPECT_TRUE(usesIndex(store));
  EXPECT_EQ(marked(), "10");
  auto drawn = store.DrawEnded(kNow);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn.front().raffle_id, second);
  EXPECT_EQ(marked(), "11");
  sqlite3_close(raw);
}

// Pending and history confirm due deposits first; with none due they read without the writer.
TEST_F(StoreFileTest, WalletReadsTakeTheWriterOnlyWhenADepositIsDue) {
  Store store;
  ASSERT_TRUE(store.Open(path_));
  NewUser u;
  u.email = "w@x.com";
  u.password_hash = "h";
  const UserRecord user = *store.AddUser(u);
  const std::string address = store.WalletAddress(user.email, user.lid, kNow).address;
  ASSERT_TRUE(store.AddIncomingTransfer(address, 2 * kMicrosPerUnit, "tx-1", kNow));
  ASSERT_EQ(store.NotifyDeposit(user.email, user.lid, kNow).kind, NoticeOutcome::Found);
  {
    auto held = store.HoldWriter();
    auto reads = std::async(std::launch::async, [&] {
      auto pending = store.LatestPending(user.email, user.lid, kNow + 30);
      auto history = store.History(user.email, user.lid, kNow + 30);
      return pending && pending->deposit && history && history->deposits.size() == 1;
    });
    if (reads.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      held.unlock();  // lets a read stuck on the writer finish before failing
      reads.wait();
      FAIL() << "a wallet read waited for the writer with no deposit due";
    }
    EXPECT_TRUE(reads.get());
  }
  // Once due, the read confirms it first.
  auto pending = store.LatestPending(user.email, user.lid, kNow + kDepositConfirmSeconds);
  ASSERT_TRUE(pending);
  EXPECT_FALSE(pending->deposit);
  EXPECT_EQ(store.FindUserByLid(user.lid)->balance_micro, 2 * kMicrosPerUnit);
  EXPECT_EQ(store.History(user.email, user.lid, kNow + 61)->deposits.front().status, "completed");
}

// In a folder of its own, removed whole once both connections have closed, so that the WAL and
// shared-memory files go with the database.
using StoreIndexes = StoreFileTest;

TEST_F(StoreIndexes, EveryForeignKeyLookupHasAnIndex) {
  // The store's own tables; each foreign key column leads some index.
  const std::set<std::string> tables = {"users",    "devices", "login_log", "missions", "user_missions",
                                        "raffles",  "prizes",  "entries",   "ticket_ledger"};
  Store probe;
  ASSERT_TRUE(probe.Open(path_));
  Db q;
  ASSERT_TRUE(q.Open(path_));
  for (const std::string& table : tables) {
    Stmt fks(q, "SELECT \"from\" FROM pragma_foreign_key_list(?)");
    fks.Bind(1, table);
    while (fks.Step()) {
      const std::string column = fks.Text(0);
      Stmt idx(q,
               "SELECT 1 FROM pragma_index_list(?1) l, pragma_index_info(l.name) i "
               "WHERE i.seqno = 0 AND i.name = ?2");
      idx.Bind(1, table).Bind(2, column);
      EXPECT_TRUE(idx.Step()) << table << "." << column << " has no index";
    }
  }
}

}  // namespace
}  // namespace kestrova::backend::testing
