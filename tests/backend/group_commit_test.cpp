// Group commit: units written together keep or lose their own writes only, a failed commit is
// reported to every unit of its batch, a lone unit is written at once on its caller's thread, and
// concurrent joins spend exactly what they report.
#include "backend/group_commit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend/sqlite_db.h"
#include "backend/store.h"

namespace kestrova::backend::testing {
namespace {

constexpr int64_t kNow = 1804680000;

std::set<int64_t> Values(Db& db) {
  auto lock = db.Lock();
  std::set<int64_t> out;
  Stmt s(db, "SELECT v FROM t");
  while (s.Step()) out.insert(s.Int(0));
  return out;
}

// Runs units 0..n-1 while the test holds the writer lock: unit 0 starts first and waits for the
// lock with a batch of its own, the others queue up behind it and are written together in one
// batch once the test lets go (after `whileHeld`). Returns what each Run returned.
std::vector<bool> RunQueued(Db& db, GroupCommit& group, int n, const std::function<bool(int)>& unit,
                            const std::function<void()>& whileHeld = [] {}) {
  std::vector<std::future<bool>> runs;
  {
    auto held = db.Lock();
    for (int i = 0; i < n; ++i) {
      runs.push_back(std::async(std::launch::async, [&group, &unit, i] {
        return group.Run([&unit, i] { return unit(i); });
      }));
      if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    whileHeld();
  }
  std::vector<bool> out;
  for (auto& r : runs) out.push_back(r.get());
  return out;
}

// Unit i inserts i; `keep` says whether it keeps it.
std::function<bool(int)> Insert(Db& db, std::function<bool(int)> keep) {
  return [&db, keep](int i) {
    Stmt(db, "INSERT INTO t (v) VALUES (?)").Bind(1, i).Run();
    return keep(i);
  };
}

TEST(GroupCommit, ARefusedUnitLosesOnlyItsOwnWrites) {
  Db db;
  ASSERT_TRUE(db.Open(":memory:"));
  ASSERT_TRUE(db.Exec("CREATE TABLE t (v INTEGER);"));
  GroupCommit group(db);
  auto ran = RunQueued(db, group, 8, Insert(db, [](int i) { return i % 2 == 0; }));
  for (bool r : ran) EXPECT_TRUE(r);  // a refusal still ran in a batch that committed
  EXPECT_EQ(Values(db), (std::set<int64_t>{0, 2, 4, 6}));
}

TEST(GroupCommit, AFailedCommitFailsEveryUnitOfTheBatchAndKeepsNothing) {
  Db db;
  ASSERT_TRUE(db.Open(":memory:"));
  // A deferred foreign key is checked at COMMIT: a row for a missing parent makes it fail.
  ASSERT_TRUE(db.Exec("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE t (v INTEGER, p INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED);"));
  GroupCommit group(db);
  auto ran = RunQueued(
      db, group, 6,
      [&db](int i) {
        return static_cast<bool>(
            Stmt(db, "INSERT INTO t (v, p) VALUES (?, ?)").Bind(1, i).Bind(2, i == 3 ? 99 : 0).Run());
      },
      [&db] { ASSERT_TRUE(db.Exec("INSERT INTO p (id) VALUES (0);")); });
  // Unit 0 committed alone; units 1 to 5 shared a batch with the bad row, so all of them are
  // reported failed and none of them is kept.
  EXPECT_EQ(ran, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(Values(db), (std::set<int64_t>{0}));
}

TEST(GroupCommit, ALoneUnitIsWrittenAtOnceOnItsCallersThread) {
  Db db;
  ASSERT_TRUE(db.Open(":memory:"));
  ASSERT_TRUE(db.Exec("CREATE TABLE t (v INTEGER);"));
  GroupCommit group(db);
  std::thread::id ranOn;
  ASSERT_TRUE(group.Run([&] {
    ranOn = std::this_thread::get_id();
    return static_cast<bool>(Stmt(db, "INSERT INTO t (v) VALUES (7)").Run());
  }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // Committed when Run returns: another connection's view is not needed, the writer sees it.
  EXPECT_EQ(Values(db), (std::set<int64_t>{7}));
}

TEST(GroupCommit, ConcurrentJoinsSpendExactlyWhatTheyReport) {
  auto dir = std::filesystem::temp_directory_path() / ("kestrova-group-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    Store store;
    ASSERT_TRUE(store.Open((dir / "backend.sqlite").string()));
    NewRaffle r;
    r.name = "Busy";
    r.start_at = kNow - 60;
    r.end_at = kNow + 3600;
    r.ticket_cost = 2;
    auto raffle = store.AddRaffle(r);
    ASSERT_TRUE(raffle);
    std::vector<std::string> lids;
    for (int i = 0; i < 8; ++i) {
      NewUser u;
      u.email = "busy" + std::to_string(i) + "@example.com";
      u.password_hash = "x";
      u.tickets = 30;  // 15 joins' worth; 25 are tried, so refusals share batches with joins
      auto added = store.AddUser(u);
      ASSERT_TRUE(added);
      lids.push_back(added->lid);
    }
    std::vector<std::future<int>> threads;
    for (int t = 0; t < 8; ++t) {
      threads.push_back(std::async(std::launch::async, [&, t] {
        int ok = 0;
        for (int j = 0; j < 25; ++j) ok += store.Join(*raffle, 2, lids[t], kNow).status == "success";
        return ok;
      }));
    }
    std::vector<int> joined;
    int total = 0;
    for (auto& f : threads) total += joined.emplace_back(f.get());
    EXPECT_EQ(total, 120);
    for (int t = 0; t < 8; ++t) {
      EXPECT_EQ(joined[t], 15);
      EXPECT_EQ(store.FindUserByLid(lids[t])->tickets, 30 - 2 * joined[t]);
    }
    EXPECT_EQ(store.EntryRowCount(*raffle), total);
    EXPECT_EQ(store.GetRaffle(*raffle)->total_entries, total);
    EXPECT_EQ(store.GetRaffle(*raffle)->total_users, 8);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
