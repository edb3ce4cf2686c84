// Draws of ended raffles, periodic joins, my raffles, the winner lists and the draw command.
#include <cmath>
#include <filesystem>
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

TEST_F(DrawTest, AnEndedRaffleIsDrawnOnceWithDistinctWinningEntries) {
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
  std::vector<int64_t> winners = Winners(id);
  ASSERT_EQ(winners.size(), 3u);
  EXPECT_EQ(std::set<int64_t>(winners.begin(), winners.end()).size(), 3u);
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
  EXPECT_EQ(one.LatestWinners(1000).size(), static_cast<size_t>(2 * kRaffles));
  EXPECT_EQ(one.FindUserByEmail("racer@example.com")->balance_micro, 2 * kRaffles * 1'000'000LL);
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

TEST(MaskEmailTest, KeepsTheStartOfTheLocalPartAndTheDomain) {
  const std::pair<const char*, const char*> cases[] = {
      {"annabel@example.com", "an***@example.com"}, {"bo@example.com", "b***@example.com"},
      {"x@y.z", "x***@y.z"}, {"@y.z", "***@y.z"}, {"nodomain", "n***"}, {"", ""}};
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
