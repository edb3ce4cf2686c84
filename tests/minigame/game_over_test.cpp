// The game-over panel: its texts and reports, the signed score submission, the one rewarded ad
// and its signed bonus, and `FlappyReward`, which grows only by what the server accepted.
#include "platform/crypto.h"
#include "tests/minigame/minigame_fixture.h"

namespace kestrova::testing {
namespace {

// Shared start of the panel's tests: the clock stands past the submission spacing and a fresh
// panel is reachable as `over`. A test scripts the server's replies itself, before opening the
// panel.
class GameOver : public MiniGameTest {
 protected:
  GameOver() {
    Advance(6);  // the panel's submission spacing counts from the app's start
    BuildField();
  }

  // The reply names 2 tickets whatever the score was. Runs with 99 and 100 points still store 0
  // and 1, so the stored count follows the score and not this number.
  void AcceptRuns() { server.On("POST", kScoreSubmit, Reply::Json(R"({"status":"success","tickets":2})")); }
  // A failed assertion in here ends only this helper: the failure is recorded, but the calling
  // test goes on.
  void AdReady() {
    // The ad loads over several frames. The limit of 120 turns an ad that never loads into a
    // failed assertion instead of an endless loop.
    for (int i = 0; i < 120 && !Logged(LogLevel::Info, "[AdMob] Rewarded ad loaded."); ++i) Step();
    ASSERT_TRUE(Logged(LogLevel::Info, "[AdMob] Rewarded ad loaded."));
  }
  // Shows the ad from the button and waits until it has gone and its requests have been answered.
  void WatchAd() {
    // The press needs a loaded ad, so AdReady() comes first; without one the button only logs and
    // starts a load.
    over->OnRewardAdButtonClicked();
    for (int i = 0; i < 300 && ads.isShowing(); ++i) Step();
    Step();
    ASSERT_TRUE(Settle());
  }
  // Whole seconds, with the fraction cut off, as in the timestamps of the request bodies.
  int64_t Now() const { return clock.UtcMicros() / 1000000; }
  // The n-th identifier the app is expected to draw: 31 zeros and the number, so 32 characters for
  // n from 1 to 9. The expected bodies depend on the order of drawing.
  std::string Guid(int n) const { return std::string(31, '0') + std::to_string(n); }
};

// One ticket for each full 100 points: 99 gives 0, 100 gives 1 and 250 gives 2. The button needs
// at least one ticket, while the submission only needs a score above 0, so 99 points are sent
// without offering an ad.
TEST_F(GameOver, TheScoreDecidesTheTicketsTheButtonTheSubmissionAndTheReward) {
  AcceptRuns();
  struct Case {
    int score;
    const char* tickets;
    bool button;
    bool submitted;
    int reward;  // FlappyReward once the reply is in; -1: the key is untouched
  } cases[] = {{0, "0", false, false, -1}, {99, "0", false, true, 0}, {100, "1", true, true, 1}, {250, "2", true, true, 2}};
  for (const Case& c : cases) {
    // The key must be gone before each run, or the count left by the previous one would hide
    // whether this run wrote anything.
    prefs().DeleteKey("FlappyReward");
    // Requests pile up on the server; clearing them lets each case expect exactly one or none.
    server.ClearRequests();
    BuildField();  // a fresh panel for each run
    over->ShowGameOverPanel(c.score, 3, 1);
    EXPECT_TRUE(over->gameOverPanel->activeSelf());
    EXPECT_EQ(over->scoreText->text, std::to_string(c.score));
    EXPECT_EQ(over->ticketText->text, c.tickets) << c.score;
    EXPECT_EQ(over->collectedText->text, "Collected:3 Coins /1 Gems");
    EXPECT_EQ(over->rewardAdButton->activeSelf(), c.button) << c.score;
    EXPECT_FALSE(prefs().HasKey("FlappyReward")) << "nothing counted before the server answers";
    ASSERT_TRUE(Settle());
    auto sent = server.RequestsTo(kScoreSubmit);
    ASSERT_EQ(sent.size(), c.submitted ? 1u : 0u) << c.score;
    if (c.submitted) { EXPECT_EQ(Json::parse(sent[0].body)["score"], c.score); }
    EXPECT_EQ(Logged(LogLevel::Info, "score submit operation"), c.submitted);
    // A run that is not submitted must leave the key absent, whereas 99 points must store a real
    // 0. The default of -1 in the other branch tells a stored 0 from a missing key.
    if (c.reward < 0)
      EXPECT_FALSE(prefs().HasKey("FlappyReward")) << c.score;
    else
      EXPECT_EQ(prefs().GetInt("FlappyReward", -1), c.reward) << c.score;
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Coin=3", "Gem=1"}));
    // Otherwise the log line of the run with 99 points would also satisfy the check for 100 and
    // 250.
    ClearLogs();
  }
}

// The bodies are compared as raw text, so a changed field order, an added space or a different
// escape fails here even if the JSON means the same.
TEST_F(GameOver, TheScoreSubmissionIsSignedExactly) {
  AcceptRuns();
  // The quote in the address matters for the bonus request further down; the score body carries no
  // address.
  const std::string email = "a\"b@x.com";
  prefs().SetString("email", email);
  over->ShowGameOverPanel(250, 0, 0);
  // Read before Settle() lets time pass, because the timestamp has to match to the second.
  const int64_t t = Now();
  ASSERT_TRUE(Settle());
  auto sent = server.RequestsTo(kScoreSubmit);
  ASSERT_EQ(sent.size(), 1u);
  // The signed text is lid, score, session id, timestamp and nonce joined by bars, here L1|250|,
  // then the first identifier, the time and the second identifier. The session id is drawn before
  // the nonce.
  const std::string hmac = ComputeHMACSHA256Hex("L1|250|" + Guid(1) + "|" + std::to_string(t) + "|" + Guid(2), settings.app_key);
  EXPECT_EQ(sent[0].body, R"({"lid":"L1","score":250,"session_id":")" + Guid(1) + R"(","timestamp":)" + std::to_string(t) +
                              R"(,"nonce":")" + Guid(2) + R"(","hmac":")" + hmac + R"("})");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  EXPECT_TRUE(Logged(LogLevel::Info, R"(Score submitted: {"status":"success","tickets":2})"));

  // The ad bonus of the same run, with an address that needs escaping.
  server.On("POST", kAdReward, Reply::Json(R"({"status":"success"})"));
  AdReady();
  WatchAd();
  auto bonus = server.RequestsTo(kAdReward);
  ASSERT_EQ(bonus.size(), 1u);
  // The ad runs over many frames, so the second of sending is not known in advance. It is taken
  // from the body, bounded by the next check and then used to rebuild the signature.
  const int64_t bt = Json::parse(bonus[0].body)["timestamp"].get<int64_t>();
  EXPECT_NEAR(bt, Now(), 2);
  // The bonus signs lid, tickets, timestamp and nonce. The tickets are the run's own 2 from 250
  // points, and the nonce is the third identifier, since the bonus has no session id.
  const std::string bonusHmac = ComputeHMACSHA256Hex("L1|2|" + std::to_string(bt) + "|" + Guid(3), settings.app_key);
  EXPECT_EQ(bonus[0].body, R"({"email":"a\"b@x.com","lid":"L1","ticket":2,"timestamp":)" + std::to_string(bt) +
                               R"(,"nonce":")" + Guid(3) + R"(","hmac":")" + bonusHmac + R"("})");
  // Parsing turns the escaped quote back into the original address.
  EXPECT_EQ(Json::parse(bonus[0].body)["email"], email);
  EXPECT_EQ(bonus[0].Header("X-Auth-Key"), settings.app_key);
}

// The run's 2 tickets are stored when the score is accepted and the bonus adds 2 more, so both the
// text and `FlappyReward` end at 4.
TEST_F(GameOver, AWatchedAdDoublesTheTicketsOnceTheServerHasTakenThem) {
  AcceptRuns();
  server.On("POST", kAdReward, Reply::Json(R"({"status":"success"})"));
  over->ShowGameOverPanel(250, 0, 0);
  ASSERT_TRUE(Settle());
  AdReady();
  WatchAd();
  EXPECT_FALSE(over->rewardAdButton->activeSelf());
  EXPECT_EQ(over->ticketText->text, "Tickets: 4");
  EXPECT_EQ(prefs().GetInt("FlappyReward", 0), 4);
  EXPECT_TRUE(Logged(LogLevel::Info, R"(Ad reward submitted: {"status":"success"})"));
  EXPECT_TRUE(Logged(LogLevel::Info, "[AdMob] Rewarded ad closed. Loading next ad..."));
  // One ad per run: the button does nothing more, even with the next ad loaded.
  AdReady();
  // Compared as a difference, so that the ad already shown does not count.
  const int shows = ads.counters().shows;
  over->OnRewardAdButtonClicked();
  Step();
  EXPECT_EQ(ads.counters().shows, shows);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kAdReward).size(), 1u);
}

// The two refusals differ on purpose: the score reply has a message, which the player sees, while
// the bonus reply has none and the HTTP status line takes its place. A refused score does not
// withdraw the ad offer, and the text keeps the run's 2 tickets.
TEST_F(GameOver, RefusedRequestsAddNothingAndAreLogged) {
  server.On("POST", kScoreSubmit, Reply::Json(R"({"status":"error","message":"stale request"})", 401));
  server.On("POST", kAdReward, Reply::Json(R"({"status":"error"})", 409));
  over->ShowGameOverPanel(250, 0, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Logged(LogLevel::Error, "Score submit error: HTTP/1.1 401 Unauthorized"));
  EXPECT_TRUE(Logged(LogLevel::Info, R"(Response: {"status":"error","message":"stale request"})"));
  EXPECT_FALSE(prefs().HasKey("FlappyReward"));
  EXPECT_EQ(over->statusText->text, "Tickets could not be credited: stale request");
  AdReady();
  WatchAd();
  EXPECT_TRUE(Logged(LogLevel::Error, "Ad reward API error: HTTP/1.1 409 Conflict"));
  EXPECT_EQ(over->ticketText->text, "2");
  EXPECT_FALSE(prefs().HasKey("FlappyReward"));
  EXPECT_EQ(over->statusText->text, "Bonus tickets could not be credited: HTTP/1.1 409 Conflict");
}

TEST_F(GameOver, ThePlayerIsToldWhenTheRunsTicketsWereNotCredited) {
  struct Case {
    const char* what;
    int score;
    Reply reply;
    const char* shown;  // "" when nothing is to be said
  } cases[] = {
      {"accepted", 250, Reply::Json(R"({"status":"success","tickets":2})"), ""},
      {"refused with a reason", 250, Reply::Json(R"({"status":"error","message":"too many runs"})", 429),
       "Tickets could not be credited: too many runs"},
      {"refused by an HTML page", 250, Reply::Text("<html>busy</html>", 503),
       "Tickets could not be credited: HTTP/1.1 503 Service Unavailable"},
      {"connection dropped", 250, Reply::Dropped(), "Tickets could not be credited: "},
      {"refused, but the run won no tickets", 99, Reply::Json(R"({"status":"error"})", 409), ""},
  };
  // The order of the replies must stay that of the cases, or a run would be checked against
  // another run's answer.
  for (Case& c : cases) server.On("POST", kScoreSubmit, c.reply);  // answered in turn, one per run
  for (Case& c : cases) {
    BuildField();
    over->ShowGameOverPanel(c.score, 0, 0);
    ASSERT_TRUE(Settle());
    // Requests are not cleared between runs here, so the third case expects three in total. The
    // dropped connection counts as well, since its request did arrive.
    ASSERT_EQ(server.RequestsTo(kScoreSubmit).size(), static_cast<size_t>(&c - cases + 1)) << c.what;
    // Silence is checked exactly, the rest by its beginning only, because the error text after a
    // dropped connection is not fixed here.
    if (std::string(c.shown).empty())
      EXPECT_EQ(over->statusText->text, "") << c.what;
    else
      EXPECT_TRUE(over->statusText->text.rfind(c.shown, 0) == 0) << c.what << ": " << over->statusText->text;
    // The panel keeps showing what the run won, credited or not: 250 points show 2 and 99 show 0.
    EXPECT_EQ(over->ticketText->text, std::to_string(c.score / 100)) << c.what;
  }
}

TEST_F(GameOver, WithoutAStoredSessionTheAdBonusSendsAndShowsNothing) {
  AcceptRuns();
  over->ShowGameOverPanel(250, 0, 0);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(prefs().GetInt("FlappyReward", 0), 2);
  // Removed only after the score was accepted, so the 2 stored tickets are in place and just the
  // bonus lacks its address. The ad still plays.
  prefs().DeleteKey("email");
  AdReady();
  WatchAd();
  EXPECT_TRUE(server.RequestsTo(kAdReward).empty());
  EXPECT_EQ(over->ticketText->text, "2");
  EXPECT_EQ(prefs().GetInt("FlappyReward", 0), 2);
}

// The second call changes neither the texts nor the reports, and it sends nothing.
TEST_F(GameOver, ThePanelOpensOnceAndSubmitsOnlyWithAStoredLid) {
  AcceptRuns();
  over->ShowGameOverPanel(300, 1, 0);
  over->ShowGameOverPanel(900, 5, 5);
  EXPECT_EQ(over->scoreText->text, "300");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kScoreSubmit).size(), 1u);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Coin=1", "Gem=0"}));

  server.ClearRequests();
  prefs().SetString("lid", "");
  // A panel that has already opened would ignore the next call, and the check for no request would
  // then pass without testing the lid.
  BuildField();
  over->ShowGameOverPanel(300, 0, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kScoreSubmit).empty()) << "no lid";
}

// No frame runs between opening and pressing, so no ad can be ready yet. The press starts a load
// of its own, and the unused bonus stays available.
TEST_F(GameOver, PressingWithNoReadyAdLogsAndLoadsAndKeepsTheButton) {
  over->ShowGameOverPanel(250, 0, 0);
  const int loads = ads.counters().rewardedLoads;
  over->OnRewardAdButtonClicked();  // the first load is still on its way
  EXPECT_TRUE(Logged(LogLevel::Warning, "[AdMob] Rewarded ad not ready, loading..."));
  EXPECT_EQ(ads.counters().rewardedLoads, loads + 1);
  EXPECT_TRUE(over->rewardAdButton->activeSelf());
  EXPECT_FALSE(over->rewardGiven);
}

using GameOverSpacing = MiniGameTest;

// Built on the plain fixture, because the constructor of GameOver would already have moved the
// clock past the limit.
TEST_F(GameOverSpacing, NoSubmissionWithinFiveSecondsOfTheUnscaledClock) {
  server.On("POST", kScoreSubmit, Reply::Json(R"({"status":"success"})"));
  Advance(4.9);
  BuildField();
  engine->set_timeScale(0);  // the spacing does not follow the time scale
  over->ShowGameOverPanel(250, 0, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kScoreSubmit).empty());
  EXPECT_EQ(over->ticketText->text, "2") << "the texts are shown all the same";
  // Moves the clock alone, from 4.9 to at least 5.1 s, while the engine's scaled time stands
  // still. A spacing measured in scaled time would still refuse the second run.
  clock.Advance(0.2);
  BuildField();
  over->ShowGameOverPanel(250, 0, 0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kScoreSubmit).size(), 1u);
}

}  // namespace
}  // namespace kestrova::testing
