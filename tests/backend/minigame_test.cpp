// The mini-game endpoints: signed, fresh, unique and plausible runs are credited once; everything
// else is refused with an HTTP error and changes nothing.
#include <thread>

#include "Scripts/miniGame1/GameOverScript.h"
#include "platform/crypto.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// Builds hex fields of an exact length, so a case can get one thing wrong: Hex('A', 32) has the
// right length but the wrong letter case, Hex('a', 31) is one character short.
std::string Hex(char c, size_t n) { return std::string(n, c); }

// The values of one submission. Each object draws its own session and nonce, so two runs collide
// only when a test copies those members from one to the other.
struct ScoreRun {
  std::string lid;
  int64_t score = 250;
  std::string session = NewGuidHex();
  int64_t timestamp = kTestStart;
  std::string nonce = NewGuidHex();
};

class MinigameTest : public BackendTest {
 protected:
  // The account starts with 5 tickets, and the balances expected in the tests below all build on
  // that 5.
  void SetUp() override {
    BackendTest::SetUp();
    user = AddUser("player@example.com", "pw", 5);
  }

  // Signs and serialises with the game's own GameOverScript functions, so these tests also hold
  // the game and the server to one message format. The signing key is a parameter so that a case
  // can sign with a key the server does not accept.
  std::string ScoreBody(const ScoreRun& r, const std::string& signKey) const {
    const std::string hmac = ComputeHMACSHA256Hex(
        GameOverScript::ScoreMessage(r.lid, static_cast<int32_t>(r.score), r.session, r.timestamp, r.nonce), signKey);
    return GameOverScript::ScoreBody(r.lid, static_cast<int32_t>(r.score), r.session, r.timestamp, r.nonce, hmac);
  }
  // The email goes into the body but not into the signed message. A body with someone else's
  // address therefore still has a valid signature and gets as far as the address check.
  std::string BonusBody(const std::string& email, const std::string& lid, int64_t ticket, int64_t timestamp,
                        const std::string& nonce, const std::string& signKey) const {
    const std::string hmac =
        ComputeHMACSHA256Hex(GameOverScript::AdBonusMessage(lid, static_cast<int32_t>(ticket), timestamp, nonce), signKey);
    return GameOverScript::AdBonusBody(email, lid, static_cast<int32_t>(ticket), timestamp, nonce, hmac);
  }
  // The key chosen here goes into the request headers and is separate from the HMAC in the body,
  // so either can be wrong while the other is right.
  Reply PostJson(const std::string& file, const std::string& body, Key k = Key::Good) {
    return ToReply(Client()->Post(PathOf(file).c_str(), KeyHeaders(k), body, "application/json"));
  }
  // Nothing is drawn anew here: submitting the same ScoreRun twice repeats its session, nonce and
  // signature, which the replay test relies on.
  Reply Submit(const ScoreRun& r) { return PostJson("minigame_score_submit.php", ScoreBody(r, key_)); }
  // Each call draws a new nonce and uses the current time, so a second refusal for the same run
  // cannot come from a repeated nonce or a stale timestamp.
  Reply Bonus(int64_t ticket, const std::string& email = "player@example.com") {
    return PostJson("minigame_ad_reward.php", BonusBody(email, user.lid, ticket, now_, NewGuidHex(), key_));
  }
  // The run takes the test clock as it stands now. Advance now_ before calling this, because a run
  // built earlier keeps its old timestamp.
  ScoreRun Run(int64_t score) {
    ScoreRun r;
    r.lid = user.lid;
    r.score = score;
    r.timestamp = now_;
    return r;
  }
  // Reads the balance from the store, because the user member is a copy taken in SetUp and does
  // not follow later credits.
  int64_t Tickets() { return server_->store().FindUserByLid(user.lid)->tickets; }
  int64_t History(const char* kind) { return server_->store().HistoryRowCount(user.lid, kind); }

  UserRecord user;
};

TEST_F(MinigameTest, ASignedRunIsCreditedOnePerFullHundredWithAHistoryRow) {
  // Whole hundreds count and the rest is dropped: 250 gives 2, 99 gives 0 and 100 gives 1, so the
  // balance goes 5, 7, 7, 8.
  const struct {
    int64_t score, tickets;
  } cases[] = {{250, 2}, {99, 0}, {100, 1}};
  int64_t expected = 5;
  for (const auto& c : cases) {
    now_ += 61;  // apart, as real runs are
    Reply r = Submit(Run(c.score));
    ASSERT_EQ(r.status, 200) << c.score << ": " << r.body;
    EXPECT_EQ(r.Json()["status"], "success");
    EXPECT_EQ(r.Json()["tickets"], c.tickets);
    expected += c.tickets;
    EXPECT_EQ(Tickets(), expected) << c.score;
  }
  // Three rows for three runs: the run of 99 points earned nothing but is still recorded.
  EXPECT_EQ(History("minigame"), 3);
}

TEST_F(MinigameTest, ForgedMalformedStaleAndUnknownSubmissionsAreRefusedAndChangeNothing) {
  UserRecord banned = AddUser("banned@example.com", "pw", 0, {}, true);
  struct Case {
    const char* name;
    // The body is built inside the loop from a fresh run. A case can change the run before
    // signing, which keeps the signature valid, or change the JSON afterwards, which does not.
    std::function<std::string(ScoreRun&)> body;  // may edit the run first
    Key key;
    int status;
  };
  // Each case departs from an acceptable run of 250 in one respect, so its status names the check
  // that caught it. The two timestamp cases lie 301 seconds either side of the clock, one second
  // beyond the five minutes allowed.
  const Case cases[] = {
      {"no key", [&](ScoreRun& r) { return ScoreBody(r, key_); }, Key::Missing, 401},
      {"wrong key", [&](ScoreRun& r) { return ScoreBody(r, key_); }, Key::Wrong, 401},
      {"not JSON", [](ScoreRun&) { return std::string("<html>"); }, Key::Good, 400},
      {"array", [](ScoreRun&) { return std::string("[1,2]"); }, Key::Good, 400},
      {"score 0", [&](ScoreRun& r) { r.score = 0; return ScoreBody(r, key_); }, Key::Good, 400},
      {"score as text",
       [&](ScoreRun& r) {
         // The signature no longer fits this body, yet 400 is expected and not 401: the type of
         // the score is checked before the signature.
         json j = json::parse(ScoreBody(r, key_));
         j["score"] = "250";
         return j.dump();
       },
       Key::Good, 400},
      {"score with a fraction",
       [&](ScoreRun& r) {
         json j = json::parse(ScoreBody(r, key_));
         j["score"] = 250.5;
         return j.dump();
       },
       Key::Good, 400},
      {"uppercase nonce", [&](ScoreRun& r) { r.nonce = Hex('A', 32); return ScoreBody(r, key_); }, Key::Good, 400},
      {"short session", [&](ScoreRun& r) { r.session = Hex('a', 31); return ScoreBody(r, key_); }, Key::Good, 400},
      {"score raised after signing",
       [&](ScoreRun& r) {
         // 2500 is a well-formed score, so this body passes the format checks and fails only on
         // the signature, with 401.
         json j = json::parse(ScoreBody(r, key_));
         j["score"] = 2500;
         return j.dump();
       },
       Key::Good, 401},
      {"signed with another key", [&](ScoreRun& r) { return ScoreBody(r, "another-key"); }, Key::Good, 401},
      {"five minutes old and a second", [&](ScoreRun& r) { r.timestamp = now_ - 301; return ScoreBody(r, key_); }, Key::Good, 401},
      {"from the future", [&](ScoreRun& r) { r.timestamp = now_ + 301; return ScoreBody(r, key_); }, Key::Good, 401},
      {"unknown lid", [&](ScoreRun& r) { r.lid = "nobody"; return ScoreBody(r, key_); }, Key::Good, 404},
      {"banned user", [&](ScoreRun& r) { r.lid = banned.lid; return ScoreBody(r, key_); }, Key::Good, 403},
  };
  for (const Case& c : cases) {
    // A new run for each case means a new session and nonce, so no refusal here can be mistaken
    // for a replay.
    ScoreRun r = Run(250);
    Reply reply = PostJson("minigame_score_submit.php", c.body(r), c.key);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
  }
  EXPECT_EQ(Tickets(), 5);
  EXPECT_EQ(History("minigame"), 0);
  EXPECT_EQ(server_->store().FindUserByLid(banned.lid)->tickets, 0);
}

TEST_F(MinigameTest, ARunIsCreditedOnceWhateverIsReplayed) {
  ScoreRun first = Run(250);
  ASSERT_EQ(Submit(first).status, 200);
  // Twenty seconds allow 600 points at 30 a second, so 250 is plausible again and the 409 answers
  // below come from the repeated values. The first run's timestamp is still recent enough as well.
  now_ += 20;
  ScoreRun sameSession = Run(250);
  sameSession.session = first.session;
  ScoreRun sameNonce = Run(250);
  sameNonce.nonce = first.nonce;
  EXPECT_EQ(Submit(first).status, 409) << "the very same body";
  EXPECT_EQ(Submit(sameSession).status, 409) << "the session again with a fresh nonce";
  EXPECT_EQ(Submit(sameNonce).status, 409) << "the nonce again with a fresh session";
  EXPECT_EQ(Tickets(), 7);
  EXPECT_EQ(History("minigame"), 1);
}

TEST_F(MinigameTest, ConcurrentCopiesOfOneSubmissionCreditOnce) {
  // Signed once before the threads start, so all eight requests carry the same session and nonce.
  const std::string body = ScoreBody(Run(300), key_);
  // Sized up front: each thread writes only its own element, so the vector needs no lock and never
  // reallocates under a running thread.
  std::vector<int> statuses(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < statuses.size(); ++i)
    threads.emplace_back([&, i] { statuses[i] = PostJson("minigame_score_submit.php", body).status; });
  for (auto& t : threads) t.join();
  // Which thread wins is left open; only the counts are fixed. The one winner adds 3 tickets for
  // 300 points, taking the balance from 5 to 8.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 7);
  EXPECT_EQ(Tickets(), 8);
  EXPECT_EQ(History("minigame"), 1);
}

TEST_F(MinigameTest, ScoresFasterThanPlayAllowsAndTooManyRunsAreRefused) {
  ASSERT_EQ(Submit(Run(100)).status, 200);
  now_ += 10;
  // Ten seconds after the last run: at most 30 points a second could have been played.
  EXPECT_EQ(Submit(Run(301)).status, 422);
  // Exactly 10 * 30 points is accepted. It also shows that the refused 301 did not count as the
  // last run, or no time would have passed since then.
  EXPECT_EQ(Submit(Run(300)).status, 200);
  EXPECT_EQ(Submit(Run(1)).status, 422) << "no time at all since the last run";
  // These are the third and fourth accepted runs of the minute. One point is within what a second
  // allows and earns no ticket.
  for (int i = 0; i < 2; ++i) {
    now_ += 1;
    EXPECT_EQ(Submit(Run(1)).status, 200);
  }
  now_ += 1;
  EXPECT_EQ(Submit(Run(1)).status, 429) << "a fifth run within a minute";
  // After 61 more seconds the earlier runs have left the one-minute window, so a run is accepted
  // again.
  now_ += 61;
  EXPECT_EQ(Submit(Run(1)).status, 200);
  EXPECT_EQ(Submit(Run(10'000'000)).status, 422) << "more than half an hour of perfect play";
  // Only the first two accepted runs earn anything: 100 points give 1 ticket and 300 give 3. The
  // one-point runs give none.
  EXPECT_EQ(Tickets(), 5 + 1 + 3);
}

TEST_F(MinigameTest, TheAdBonusRepeatsTheLatestRunOnceAndTrustsOnlyTheSignedLid) {
  // The other account must exist, so that the 403 below is about the address not belonging to the
  // signed lid and not about an unknown address.
  AddUser("other@example.com", "pw", 0);
  EXPECT_EQ(Bonus(2).status, 409) << "no run yet";
  ASSERT_EQ(Submit(Run(250)).status, 200);
  EXPECT_EQ(Bonus(3).status, 409) << "not the run's tickets";
  EXPECT_EQ(Bonus(2, "other@example.com").status, 403) << "someone else's address";
  // The header key is good here; only the key of the signature is wrong.
  EXPECT_EQ(PostJson("minigame_ad_reward.php", BonusBody("player@example.com", user.lid, 2, now_, NewGuidHex(), "x")).status, 401);
  Reply ok = Bonus(2);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.Json()["tickets"], 2);
  EXPECT_EQ(Bonus(2).status, 409) << "one bonus per run";
  // The starting 5, then 2 for the run of 250 and the same 2 again as its bonus.
  EXPECT_EQ(Tickets(), 5 + 2 + 2);
  EXPECT_EQ(History("minigame_ad_bonus"), 1);

  now_ += 61;
  ASSERT_EQ(Submit(Run(100)).status, 200);
  // 901 seconds after the run, one past a quarter of an hour. The bonus asks for the right single
  // ticket, so only the age of the run can refuse it.
  now_ += 15 * 60 + 1;
  EXPECT_EQ(Bonus(1).status, 409) << "the run is too old for a bonus";
  EXPECT_EQ(Tickets(), 5 + 2 + 2 + 1);
}

// The app asks for the bonus of the run it just submitted. When that run's score was refused, the
// bonus is refused too, although the run before it had the same tickets and is recent.
TEST_F(MinigameTest, TheAdBonusOfARefusedScoreIsRefused) {
  // One submission: how far the clock moves first, the score sent, and the status it must get.
  struct Step {
    int64_t advance;
    int64_t score;
    int status;
  };
  // In both cases the bonus equals the tickets of the last accepted run, so a server that looked
  // only at accepted runs would pay it. In the first, 250 points in one second exceed 30. In the
  // second, 100 points in five seconds are within 150, so only the count of runs refuses the
  // fifth. The leading 61 seconds keep the cases out of each other's minute.
  struct Case {
    const char* why;
    std::vector<Step> runs;  // the last one is refused
    int64_t bonus;
  } cases[] = {
      {"faster than play allows", {{61, 250, 200}, {1, 250, 422}}, 2},
      {"a fifth run within a minute", {{61, 100, 200}, {5, 100, 200}, {5, 100, 200}, {5, 100, 200}, {5, 100, 429}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const Step& r : c.runs) {
      now_ += r.advance;
      ASSERT_EQ(Submit(Run(r.score)).status, r.status);
    }
    const int64_t before = Tickets();
    EXPECT_EQ(Bonus(c.bonus).status, 409);
    EXPECT_EQ(Tickets(), before);
  }
  EXPECT_EQ(History("minigame_ad_bonus"), 0);
  // The next accepted run has its bonus.
  now_ += 61;
  // A refused score blocks the bonus only until another run is accepted.
  ASSERT_EQ(Submit(Run(100)).status, 200);
  EXPECT_EQ(Bonus(1).status, 200);
}

TEST_F(MinigameTest, TheUnsignedTicketUpdateIsRefusedAndChangesNothing) {
  // The request has a good key and matching email and lid, and is still refused: this endpoint
  // credits nothing on the caller's word.
  Reply r = PostJson("updateTickets.php", json{{"email", "player@example.com"}, {"lid", user.lid}, {"ticket", 1000}}.dump());
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.Json()["status"], "error");
  // The missing key is reported before the empty body or the general refusal.
  EXPECT_EQ(PostJson("updateTickets.php", "{}", Key::Missing).status, 401);
  EXPECT_EQ(Tickets(), 5);
}

}  // namespace
}  // namespace kestrova::backend::testing
