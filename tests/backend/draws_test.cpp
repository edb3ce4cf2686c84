// Draws of ended raffles, periodic joins, my raffles, the winner lists and the draw command.
#include <cmath>
#include <filesystem>
#include <map>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "backend/cli.h"
#include "backend/draws.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

namespace fs = std::filesystem;

class DrawTest : public BackendTest {
 protected:
  // A raffle of the period `rule` (0: none) ending `endsIn` seconds from now, with these prizes.
  int64_t Raffle(const std::string& name, int rule, int64_t endsIn, std::vector<NewPrize> prizes, int64_t cost = 1) {
    NewRaffle r;
    r.name = name;
    r.recurrence_rule = rule;
    r.end_at = now_ + endsIn;
    r.ticket_cost = cost;
    r.prizes = std::move(prizes);
    return AddRaffle(r);
  }
  std::vector<int64_t> Winners(int64_t raffle) {
    std::vector<int64_t> out;
    for (const auto& [entry, result] : server_->store().EntryResults(raffle))
      if (result == "won") out.push_back(entry);
    return out;
  }
  Reply Join(int64_t raffle, const UserRecord& u, const std::string& ticket, const std::string& email = "") {
    return Post("joinRaffle.php",
                {{"raffle_id", std::to_string(raffle)}, {"email", email.empty() ? u.email : email}, {"lid", u.lid},
                 {"ticket", ticket}},
                Key::Missing);
  }
};

TEST_F(DrawTest, AnEndedRaffleIsDrawnOnceWithDistinctWinningUsers) {
  UserRecord a = AddUser("anna@example.com"), b = AddUser("bo@example.com"), c = AddUser("cem@example.com");
  int64_t id = Raffle("Prizes", 0, 3600, {{1, 10'000'000, "usdt"}, {2, 5'000'000, "usdt"}, {3, 2'000'000, "ticket"}});
  for (const UserRecord* u : {&a, &a, &b, &c, &c}) ASSERT_TRUE(server_->store().AddEntry(id, u->lid, 2, 2, now_));

  // Not yet ended: nothing drawn, every entry still processing.
  EXPECT_TRUE(server_->store().DrawEnded(now_).empty());
  for (const auto& [entry, result] : server_->store().EntryResults(id)) EXPECT_EQ(result, "processing");

  now_ += 3600;  // the end itself counts as ended
  auto drawn = server_->store().DrawEnded(now_);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].raffle_id, id);
  EXPECT_EQ(drawn[0].winners, 3);
  EXPECT_EQ(drawn[0].entry_rows, 5);
  // Three prizes, three users: each user wins one, and every row of a winner is "won".
  std::set<std::string> winningUsers;
  for (const WinnerRow& w : server_->store().LatestWinners(10)) winningUsers.insert(w.masked_email);
  EXPECT_EQ(winningUsers.size(), 3u);
  std::vector<int64_t> winners = Winners(id);
  EXPECT_EQ(winners.size(), 5u);
  EXPECT_EQ(server_->store().EntryResults(id).size(), 5u);

  // The prizes were credited: 15 USDT and 2 tickets in all.
  int64_t balance = 0, tickets = 0;
  for (const UserRecord* u : {&a, &b, &c}) {
    auto now = server_->store().FindUserByLid(u->lid);
    balance += now->balance_micro;
    tickets += now->tickets;
  }
  EXPECT_EQ(balance, 15'000'000);
  EXPECT_EQ(tickets, 2);

  // A later pass leaves the draw as it was.
  now_ += 60;
  EXPECT_TRUE(server_->store().DrawEnded(now_).empty());
  EXPECT_EQ(Winners(id), winners);
}

// Only "ticket", "tickets" and "usdt" pay; a prize of any other type (written past the seed's
// check) is left out of the draw and never paid as money.
TEST_F(DrawTest, OnlyKnownPrizeTypesArePaid) {
  struct Case {
    const char* type;
    int64_t balance;  // micro-units credited for a prize of 2 units
    int64_t tickets;
    size_t winners;
  } cases[] = {
      {"usdt", 2'000'000, 0, 1}, {"ticket", 0, 2, 1}, {"tickets", 0, 2, 1},
      {"coins", 0, 0, 0},        {"USDT", 0, 0, 0},   {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    UserRecord u = AddUser(std::string("winner-") + (*c.type ? c.type : "none") + "@example.com");
    int64_t id = Raffle("Typed", 0, -1, {{1, 2'000'000, c.type}});
    ASSERT_TRUE(server_->store().AddEntry(id, u.lid, 1, 1, now_));
    ASSERT_EQ(server_->store().DrawEnded(now_).size(), 1u);
    auto after = server_->store().FindUserByLid(u.lid);
    EXPECT_EQ(after->balance_micro, c.balance);
    EXPECT_EQ(after->tickets, c.tickets);
    EXPECT_EQ(Winners(id).size(), c.winners);
    EXPECT_EQ(server_->store().EntryResults(id).at(0).second, c.winners ? "won" : "lose");
  }
}

TEST_F(DrawTest, FewerEntriesThanPrizesGiveEachEntryOnePrize) {
  UserRecord a = AddUser("anna@example.com");
  int64_t id = Raffle("Three prizes", 0, -1, {{1, 1'000'000, "usdt"}, {2, 1'000'000, "usdt"}, {3, 1'000'000, "usdt"}});
  int64_t empty = Raffle("Nobody joined", 0, -1, {{1, 1'000'000, "usdt"}});
  ASSERT_TRUE(server_->store().AddEntry(id, a.lid, 5, 5, now_));
  auto drawn = server_->store().DrawEnded(now_);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(Winners(id).size(), 1u);
  EXPECT_EQ(server_->store().FindUserByLid(a.lid)->balance_micro, 1'000'000);
  EXPECT_TRUE(server_->store().EntryResults(empty).empty());
  EXPECT_TRUE(server_->store().LatestWinners(10).size() == 1);
}

// Two passes at once, on two connections to one database file (as the draw command beside a
// running backend): one draws, the other changes nothing.
TEST(DrawRaceTest, TwoConcurrentPassesDrawEachRaffleOnce) {
  fs::path dir = fs::temp_directory_path() / ("kestrova-draw-race-" + RandomHexToken(6));
  fs::create_directories(dir);
  const std::string db = (dir / "race.sqlite").string();
  const int64_t now = kTestStart;
  constexpr int kRaffles = 20;
  {
    Store setup;
    ASSERT_TRUE(setup.Open(db).ok);
    NewUser u;
    u.email = "racer@example.com";
    u.password_hash = "x";
    auto user = setup.AddUser(u);
    ASSERT_TRUE(user);
    for (int i = 0; i < kRaffles; ++i) {
      NewRaffle r;
      r.name = "R" + std::to_string(i);
      r.start_at = now - 7200;
      r.end_at = now - 60;
      r.prizes = {{1, 1'000'000, "usdt"}, {2, 1'000'000, "usdt"}};
      auto id = setup.AddRaffle(r);
      ASSERT_TRUE(id);
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(setup.AddEntry(*id, user->lid, 1, 1, now - 600));
    }
  }
  Store one, two;
  ASSERT_TRUE(one.Open(db).ok);
  ASSERT_TRUE(two.Open(db).ok);
  // A third connection holds the write lock while both passes start: each reads every raffle as
  // due, then both wait to write and race raffle by raffle once it lets go.
  Db blocker;
  ASSERT_TRUE(blocker.Open(db).ok);
  ASSERT_TRUE(blocker.Exec("BEGIN IMMEDIATE").ok);
  std::vector<DrawSummary> a, b;
  std::thread t1([&] { a = one.DrawEnded(now); });
  std::thread t2([&] { b = two.DrawEnded(now); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(blocker.Exec("COMMIT").ok);
  t1.join();
  t2.join();
  EXPECT_EQ(a.size() + b.size(), static_cast<size_t>(kRaffles));
  std::set<int64_t> drawnIds;
  for (const auto* pass : {&a, &b})
    for (const DrawSummary& d : *pass) EXPECT_TRUE(drawnIds.insert(d.raffle_id).second) << d.raffle_id;
  // One user in each raffle: of its two prizes, the first is won, once.
  EXPECT_EQ(one.LatestWinners(1000).size(), static_cast<size_t>(kRaffles));
  EXPECT_EQ(one.FindUserByEmail("racer@example.com")->balance_micro, kRaffles * 1'000'000LL);
  fs::remove_all(dir);
}

// Over many seeded draws of one prize, each entry row wins in proportion to its entries.
TEST(DrawFairnessTest, EachRowsChanceIsProportionalToItsEntries) {
  const std::vector<int64_t> weights = {1, 2, 3, 4, 0, 10};
  std::mt19937_64 rng(20270101);
  UniformSource seeded = [&](uint64_t bound) { return std::uniform_int_distribution<uint64_t>(0, bound - 1)(rng); };
  constexpr int kDraws = 40000;
  std::vector<int> wins(weights.size(), 0);
  for (int i = 0; i < kDraws; ++i) {
    auto picked = PickWinners(weights, 1, seeded);
    ASSERT_EQ(picked.size(), 1u);
    ++wins[picked[0]];
  }
  EXPECT_EQ(wins[4], 0);  // a row without entries never wins
  double chi2 = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] == 0) continue;
    const double expected = kDraws * static_cast<double>(weights[i]) / 20.0;
    chi2 += (wins[i] - expected) * (wins[i] - expected) / expected;
  }
  // Four degrees of freedom: 18.47 is the 0.1 % tail.
  EXPECT_LT(chi2, 18.47) << "wins: " << ::testing::PrintToString(wins);

  // The cryptographic source stays in range and uses all of it.
  std::set<uint64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    uint64_t v = CryptoUniform(7);
    ASSERT_LT(v, 7u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
}

// Seeded draws of two prizes among four users whose entries were split differently: six joins of
// one entry weigh what one join of six does. The pair (first winner, second winner) follows
// w1/W * w2/(W - w1), and no user wins twice.
TEST(DrawFairnessTest, OddsFollowEachUsersEntriesHoweverTheyWereJoined) {
  Store store;
  ASSERT_TRUE(store.Open(":memory:").ok);
  struct Player {
    const char* email;
    const char* masked;
    std::vector<int64_t> joins;  // entries per join
  } players[] = {
      {"ada@example.com", "ad***@example.com", {1, 1, 1, 1, 1, 1}},
      {"bea@example.com", "be***@example.com", {6}},
      {"cy@example.com", "c***@example.com", {1, 1}},
      {"dee@example.com", "de***@example.com", {2}},
  };
  constexpr int kPlayers = 4;
  const double weight[kPlayers] = {6, 6, 2, 2}, total = 16;
  std::vector<std::string> lids;
  for (const Player& p : players) {
    NewUser nu;
    nu.email = p.email;
    nu.password_hash = "x";
    lids.push_back(store.AddUser(nu)->lid);
  }
  const int64_t now = kTestStart;
  constexpr int kDraws = 3000;
  for (int d = 0; d < kDraws; ++d) {
    NewRaffle r;
    r.name = "R";
    r.start_at = now - 7200;
    r.end_at = now - 60;
    r.prizes = {{1, 1'000'000, "usdt"}, {2, 1'000'000, "usdt"}};
    const int64_t id = *store.AddRaffle(r);
    // Joins interleaved across users, as they arrive.
    for (size_t j = 0; j < 6; ++j)
      for (int u = 0; u < kPlayers; ++u)
        if (j < players[u].joins.size()) ASSERT_TRUE(store.AddEntry(id, lids[u], players[u].joins[j], 0, now - 600));
  }
  std::mt19937_64 rng(20270315);
  UniformSource seeded = [&](uint64_t bound) { return std::uniform_int_distribution<uint64_t>(0, bound - 1)(rng); };
  ASSERT_EQ(store.DrawEnded(now, seeded).size(), static_cast<size_t>(kDraws));

  std::map<std::string, int> index;
  for (int u = 0; u < kPlayers; ++u) index[players[u].masked] = u;
  std::map<int64_t, std::pair<int, int>> byRaffle;  // raffle -> (first, second) winner
  for (const WinnerRow& w : store.LatestWinners(10 * kDraws)) {
    ASSERT_TRUE(index.count(w.masked_email)) << w.masked_email;
    auto& pair = byRaffle.try_emplace(w.raffle_id, -1, -1).first->second;
    (w.prize_rank == 1 ? pair.first : pair.second) = index[w.masked_email];
  }
  ASSERT_EQ(byRaffle.size(), static_cast<size_t>(kDraws));
  int counts[kPlayers][kPlayers] = {};
  for (const auto& [raffle, pair] : byRaffle) {
    ASSERT_GE(pair.first, 0);
    ASSERT_GE(pair.second, 0);
    ASSERT_NE(pair.first, pair.second) << "raffle " << raffle;
    ++counts[pair.first][pair.second];
  }
  double chi2 = 0;
  for (int a = 0; a < kPlayers; ++a)
    for (int b = 0; b < kPlayers; ++b) {
      if (a == b) continue;
      const double expected = kDraws * weight[a] / total * weight[b] / (total - weight[a]);
      chi2 += (counts[a][b] - expected) * (counts[a][b] - expected) / expected;
    }
  // Twelve cells, eleven degrees of freedom: 31.26 is the 0.1 % tail.
  EXPECT_LT(chi2, 31.26) << ::testing::PrintToString(counts);
}

TEST(DrawFairnessTest, PrizesGoToDistinctRowsInPrizeOrder) {
  // A source that always takes the last chance: the heaviest row last in order wins first,
  // then the next row down, never the same row twice.
  UniformSource last = [](uint64_t bound) { return bound - 1; };
  EXPECT_EQ(PickWinners({5, 1, 7}, 3, last), (std::vector<size_t>{2, 1, 0}));
  EXPECT_EQ(PickWinners({5, 1, 7}, 5, last).size(), 3u);
  EXPECT_TRUE(PickWinners({}, 2, last).empty());
}

TEST_F(DrawTest, AnEndedPeriodicRaffleIsDrawnAndTheNextOneOpens) {
  UserRecord a = AddUser("anna@example.com", "pw", 10);
  int64_t daily = Raffle("Daily", 1, 600, {{1, 1'000'000, "usdt"}});
  ASSERT_EQ(Join(daily, a, "3").status, 200);
  json before = Get("get_active_raffles.php", Key::Missing).Json();
  EXPECT_EQ(before["raffles"]["daily"]["id"], daily);
  EXPECT_EQ(Get("get_active_raffle_entries.php", Key::Missing).Json()["raffles"][0],
            json({{"type", "daily"}, {"raffle_id", daily}, {"total_entries", 3}}));

  now_ += 601;
  json after = Get("get_active_raffles.php", Key::Missing).Json();
  ASSERT_TRUE(after["raffles"]["daily"].is_object()) << after.dump();
  EXPECT_NE(after["raffles"]["daily"]["id"], daily);  // never the ended one
  EXPECT_EQ(after["raffles"]["daily"]["end_time"], "2027-03-11 00:00:00");
  EXPECT_EQ(Winners(daily).size(), 1u);
  EXPECT_EQ(Get("get_active_raffle_entries.php", Key::Missing).Json()["raffles"][0]["total_entries"], 0);
}

TEST_F(DrawTest, PeriodicJoinChecksTheSessionAndSpendsWholeEntriesOnly) {
  UserRecord u = AddUser("joiner@example.com", "pw", 12);
  UserRecord banned = AddUser("banned@example.com", "pw", 50, {}, true);
  int64_t weekly = Raffle("Weekly", 2, 86400, {}, 5);
  int64_t once = Raffle("Not periodic", 0, 86400, {});
  int64_t ended = Raffle("Ended", 1, -10, {});
  struct Case {
    const char* why;
    int64_t raffle;
    const UserRecord* user;
    std::string email;
    const char* ticket;
    int http;
    const char* status;
  } cases[] = {
      {"e-mail of another account", weekly, &u, "banned@example.com", "5", 403, "error"},
      {"banned", weekly, &banned, "", "5", 403, "banned"},
      {"not periodic", once, &u, "", "5", 404, "error"},
      {"ended", ended, &u, "", "5", 409, "error"},
      {"less than one entry", weekly, &u, "", "4", 409, "error"},
      {"zero", weekly, &u, "", "0", 400, "error"},
      {"more than held", weekly, &u, "", "15", 409, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reply r = Join(c.raffle, *c.user, c.ticket, c.email);
    EXPECT_EQ(r.status, c.http) << r.body;
    EXPECT_EQ(r.Json()["status"], c.status);
    EXPECT_TRUE(r.Json()["message"].is_string());
  }
  EXPECT_EQ(server_->UserTickets(u.lid), 12);
  EXPECT_EQ(server_->CountEntries(weekly), 0);
  EXPECT_EQ(Post("joinRaffle.php", {{"raffle_id", "x"}, {"email", u.email}, {"lid", u.lid}, {"ticket", "5"}}, Key::Missing)
                .status,
            400);

  // 12 tickets at 5 each buy two entries; the other two tickets stay.
  Reply ok = Join(weekly, u, "12");
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.Json()["status"], "success");
  EXPECT_EQ(ok.Json()["entries"], 2);
  EXPECT_EQ(ok.Json()["ticket"], 2);
  EXPECT_EQ(server_->UserTickets(u.lid), 2);
  EXPECT_EQ(server_->CountEntries(weekly), 2);
}

TEST_F(DrawTest, MyRafflesAndWinnerListsShowResultsWithMaskedAddresses) {
  UserRecord a = AddUser("annabel@example.com", "pw", 10), b = AddUser("bo@example.com", "pw", 10);
  int64_t drawnId = Raffle("Drawn one", 1, 60, {{1, 12'500'000, "usdt"}, {2, 3'000'000, "ticket"}});
  ASSERT_EQ(Join(drawnId, a, "2").status, 200);
  ASSERT_EQ(Join(drawnId, b, "1").status, 200);
  now_ += 61;
  int64_t open = Raffle("Open one", 2, 3600, {{1, 1'000'000, "usdt"}});
  ASSERT_EQ(Join(open, a, "1").status, 200);

  json mine = Post("get_user_raffles.php", {{"email", a.email}, {"lid", a.lid}}).Json();
  ASSERT_EQ(mine["status"], "success") << mine.dump();
  ASSERT_EQ(mine["raffles"].size(), 2u);
  EXPECT_EQ(mine["raffles"][0]["raffle_title"], "Open one");
  EXPECT_EQ(mine["raffles"][0]["result"], "processing");
  EXPECT_EQ(mine["raffles"][1]["raffle_title"], "Drawn one");
  EXPECT_EQ(mine["raffles"][1]["entry_count"], 2);
  EXPECT_EQ(mine["raffles"][1]["raffle_date"], "2027-03-10 12:01:00");
  json theirs = Post("get_user_raffles.php", {{"email", b.email}, {"lid", b.lid}}).Json();
  // Two prizes, two entry rows: both won.
  EXPECT_EQ(mine["raffles"][1]["result"], "won");
  EXPECT_EQ(theirs["raffles"][0]["result"], "won");
  EXPECT_EQ(Post("get_user_raffles.php", {{"email", b.email}, {"lid", a.lid}}).status, 403);
  EXPECT_EQ(Post("get_user_raffles.php", {{"email", a.email}, {"lid", a.lid}}, Key::Missing).status, 401);

  json latest = Get("get_latest_winners.php").Json();
  ASSERT_EQ(latest["status"], "success");
  ASSERT_EQ(latest["winners"].size(), 2u);
  std::set<std::string> emails;
  for (const json& w : latest["winners"]) {
    emails.insert(w["email"]);
    EXPECT_EQ(w["raffle_name"], "Drawn one");
    EXPECT_EQ(w["won_at"], "2027-03-10 12:01:01");
  }
  EXPECT_EQ(emails, (std::set<std::string>{"an***@example.com", "b***@example.com"}));
  EXPECT_EQ(Get("get_latest_winners.php", Key::Missing).status, 401);

  // The public panel: no key needed, masked addresses, USDT prizes as text.
  json panel = Get("get_raffle_winners.php", Key::Missing).Json();
  ASSERT_EQ(panel["winners"].size(), 1u) << panel.dump();
  EXPECT_EQ(panel["winners"][0]["prize"], "12.5");
  EXPECT_NE(panel.dump().find("***@example.com"), std::string::npos);
  EXPECT_EQ(panel.dump().find("annabel@"), std::string::npos);
  EXPECT_EQ(panel.dump().find("bo@"), std::string::npos);
}

// The end is the first second a join is refused, on both join paths; a raffle a pass has drawn
// (another process, with a clock a little behind) is refused even before its end.
TEST_F(DrawTest, BothJoinPathsRefuseFromTheEndsSecondAndAfterTheDraw) {
  UserRecord u = AddUser("joiner@example.com", "pw", 100);
  int64_t list = Raffle("List", 0, 60, {{1, 1'000'000, "usdt"}});
  int64_t daily = Raffle("Daily", 1, 60, {{1, 1'000'000, "usdt"}});
  auto joinList = [&] {
    return Post("join_raffle.php", {{"raffle_id", std::to_string(list)}, {"tickets", "1"}, {"lid", u.lid}});
  };
  const int64_t end = now_ + 60;
  struct Case {
    const char* why;
    int64_t at;
    bool drawnFirst;
    bool joins;
  } cases[] = {
      {"the last second before the end", end - 1, false, true},
      {"the end itself", end, false, false},
      {"after the end", end + 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    now_ = c.at;
    Reply l = joinList();
    Reply p = Join(daily, u, "1");
    EXPECT_EQ(l.status, 200);
    EXPECT_EQ(l.Json(), c.joins ? json({{"status", "success"}, {"message", "Joined"}})
                                : json({{"status", "error"}, {"message", "This raffle has ended."}}));
    EXPECT_EQ(p.status, c.joins ? 200 : 409) << p.body;
    EXPECT_EQ(p.Json()["message"], c.joins ? "Joined" : "This raffle has ended.");
  }
  EXPECT_EQ(server_->UserTickets(u.lid), 98);

  // Drawn by a pass whose clock ran ahead of this server's.
  int64_t early = Raffle("Drawn early", 0, 30, {{1, 1'000'000, "usdt"}});
  now_ = end + 20;
  ASSERT_EQ(server_->store().DrawEnded(end + 40).size(), 1u);
  EXPECT_EQ(Post("join_raffle.php", {{"raffle_id", std::to_string(early)}, {"tickets", "1"}, {"lid", u.lid}}).Json(),
            json({{"status", "error"}, {"message", "This raffle has ended."}}));
  EXPECT_EQ(server_->UserTickets(u.lid), 98);
  for (int64_t id : {list, daily, early})
    for (const auto& [entry, result] : server_->store().EntryResults(id)) EXPECT_NE(result, "processing") << id;
}

// Joins on both paths from several threads while raffles' ends pass one after another and draw
// passes run: every entry written gets a result, and the tickets spent are the entries written.
TEST(JoinAcrossTheEndTest, NoEntryLandsAfterTheDraw) {
  const fs::path dir = fs::temp_directory_path() / ("kestrova-join-end-" + RandomHexToken(6));
  fs::create_directories(dir);
  struct RemoveDir {
    fs::path path;
    ~RemoveDir() { fs::remove_all(path); }
  } removeDir{dir};  // also when an assertion ends the test early; after the store has closed
  constexpr int kThreads = 8;
  constexpr int kRaffles = 10;  // half on each join path, ending 10 s apart
  constexpr int64_t kTickets = 100000;
  // The virtual clock: the drawer moves it one second on after every few joins, then runs a pass.
  const int64_t start = kTestStart;
  std::atomic<int64_t> now{start};
  const std::function<int64_t()> clock = [&] { return now.load(); };
  std::atomic<int64_t> attempts{0};
  {
    Store store;
    ASSERT_TRUE(store.Open((dir / "end.sqlite").string()).ok);
    std::vector<UserRecord> users;
    for (int i = 0; i < kThreads; ++i) {
      NewUser nu;
      nu.email = "user" + std::to_string(i) + "@example.com";
      nu.password_hash = "x";
      nu.tickets = kTickets;
      users.push_back(*store.AddUser(nu));
    }
    std::vector<int64_t> raffles;
    for (int k = 0; k < kRaffles; ++k) {
      NewRaffle r;
      r.name = "R" + std::to_string(k);
      r.start_at = start - 3600;
      r.end_at = start + 10 * (k + 1);
      r.recurrence_rule = k % 2 == 0 ? 0 : 1 + k % 3;  // odd ones periodic: the panel's path
      r.prizes = {{1, 1'000'000, "usdt"}, {2, 1'000'000, "usdt"}};
      raffles.push_back(*store.AddRaffle(r));
    }

    std::atomic<int64_t> joined{0};
    std::atomic<int> sawEveryEnd{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const UserRecord& u = users[t];
        std::vector<bool> ended(kRaffles, false);
        for (int left = kRaffles; left > 0;) {
          for (int k = 0; k < kRaffles; ++k) {
            if (ended[k]) continue;
            std::string status, message;
            if (k % 2 == 0) {
              JoinOutcome o = store.Join(raffles[k], 1, u.lid, clock);
              status = o.status, message = o.message;
            } else {
              PeriodicJoinOutcome o = store.JoinPeriodic(raffles[k], u.email, u.lid, 1, clock);
              status = o.status, message = o.message;
            }
            joined += status == "success";
            ++attempts;
            if (message == "This raffle has ended.") ended[k] = true, --left;
          }
        }
        ++sawEveryEnd;
      });
    }
    std::thread drawer([&] {
      std::set<int64_t> drawn;
      while (drawn.size() < kRaffles) {
        const int64_t seen = attempts.load();
        while (attempts.load() < seen + kThreads && sawEveryEnd.load() < kThreads) std::this_thread::yield();
        ++now;
        for (const DrawSummary& d : store.DrawEnded(clock())) drawn.insert(d.raffle_id);
      }
    });
    drawer.join();
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(sawEveryEnd.load(), kThreads);

    int64_t spent = 0, entries = 0;
    for (const UserRecord& u : users) spent += kTickets - store.FindUserByLid(u.lid)->tickets;
    for (int64_t id : raffles) {
      entries += store.EntryCount(id);
      int64_t processing = 0;
      for (const auto& [entry, result] : store.EntryResults(id)) processing += result == "processing";
      EXPECT_EQ(processing, 0) << "raffle " << id;
    }
    EXPECT_GT(joined.load(), 0);
    EXPECT_EQ(entries, joined.load());
    EXPECT_EQ(spent, joined.load());
  }
}

TEST(MaskEmailTest, KeepsTheStartOfTheLocalPartAndTheDomain) {
  const std::pair<const char*, const char*> cases[] = {
      {"annabel@example.com", "an***@example.com"}, {"bo@example.com", "b***@example.com"},
      {"x@y.z", "x***@y.z"}, {"@y.z", "***@y.z"}, {"nodomain", "n***"}, {"", ""},
      // Characters, not bytes: a letter written in two or three bytes is kept whole.
      {"a\xc3\x96zlem@example.com", "a\xc3\x96***@example.com"},
      {"\xc4\xb0lker@example.com", "\xc4\xb0l***@example.com"},
      {"\xc3\x9c\xc3\xa7@example.com", "\xc3\x9c***@example.com"},
      {"\xe2\x82\xacuro@example.com", "\xe2\x82\xacu***@example.com"},
      {"\xc3\x96nodomain", "\xc3\x96***"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(MaskEmail(in), out) << in;
}

TEST_F(DrawTest, UserCountCountsAccounts) {
  AddUser("one@example.com");
  AddUser("two@example.com");
  EXPECT_EQ(Get("get_user_count.php", Key::Missing).Json()["user_count"], 2);
}

TEST(DrawCommandTest, EndsAPeriodsRaffleAndDrawsIt) {
  fs::path dir = fs::temp_directory_path() / ("kestrova-draw-cli-" + RandomHexToken(6));
  fs::create_directories(dir);
  const std::string db = (dir / "cli.sqlite").string();
  const int64_t now = kTestStart;
  int64_t daily = 0;
  {
    Store s;
    ASSERT_TRUE(s.Open(db).ok);
    NewUser u;
    u.email = "cli@example.com";
    u.password_hash = "x";
    auto user = s.AddUser(u);
    NewRaffle r;
    r.name = "Daily";
    r.recurrence_rule = 1;
    r.start_at = now - 3600;
    r.end_at = now + 3600;
    r.prizes = {{1, 1'000'000, "usdt"}};
    daily = *s.AddRaffle(r);
    ASSERT_TRUE(s.AddEntry(daily, user->lid, 1, 1, now));
  }
  std::string error;
  struct Bad {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {
      {{"--end", "yearly", "--db", db}, "--end needs daily, weekly or monthly, got yearly"},
      {{"--db"}, "option --db needs a value"},
      {{"--now", "1"}, "unknown option --now"},
      {{"--db", (dir / "missing.sqlite").string()}, "cannot read "},
  };
  for (const Bad& b : bad) {
    error.clear();
    EXPECT_FALSE(ParseDrawCommand(b.args, error));
    EXPECT_TRUE(error.starts_with(b.error)) << error;
  }
  auto cmd = ParseDrawCommand({"--db", db, "--end", "daily"}, error);
  ASSERT_TRUE(cmd) << error;
  EXPECT_EQ(cmd->end_rule, 1);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunDrawCommand(*cmd, now, out, err), 0);
  std::rewind(out);
  char buf[512] = {};
  std::string text(buf, std::fread(buf, 1, sizeof buf - 1, out));
  EXPECT_NE(text.find("ended raffle " + std::to_string(daily) + " (daily)"), std::string::npos) << text;
  EXPECT_NE(text.find("drew raffle " + std::to_string(daily) + ": 1 winners from 1 entries"), std::string::npos) << text;
  // The next daily raffle is open; a second run finds nothing to end before it runs.
  Store s;
  ASSERT_TRUE(s.Open(db).ok);
  auto current = s.CurrentPeriodicRaffles(now);
  ASSERT_EQ(current.size(), 1u);
  EXPECT_NE(current[0].id, daily);
  EXPECT_EQ(s.EntryResults(daily).at(0).second, "won");
  auto again = ParseDrawCommand({"--db", db}, error);
  ASSERT_TRUE(again);
  EXPECT_EQ(RunDrawCommand(*again, now, out, err), 0);
  std::fclose(out);
  std::fclose(err);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
