/*
 * Runs the rewarded-ad card through whole screens, with a local script server, a scripted ads SDK,
 * recorded audio and a controlled clock in place of the real ones. Three plain tests cover the
 * text helpers; the rest use one fixture that stores a session, scripts the server's replies and
 * builds the screen. A typical test then waits for "Watch Ad", presses the button, lets the ad
 * earn its reward and compares labels, popups, stored values and recorded requests. Replies and
 * stored values have to be in place before the screen is built, because its manager starts with a
 * token check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/ads/WatchAdManager.h"
#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/session/userDataScript.h"
#include "platform/audio.h"
#include "platform/crypto.h"
#include "platform/standins/ads_sdk.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

// The key and lid are repeated as text inside the profile replies further down, so a change here
// has to be made there too.
constexpr const char* kApiKey = "k-9f2c41d7a0b3e6f85c1d2e3f4a5b6c7d";
constexpr const char* kLid = "L-7c2e5b9a";
// The plus sign would turn into a space if it went unescaped into a URL-encoded form, so comparing
// the received field with this value also tests the encoding.
constexpr const char* kEmail = "a+b@x.com";
constexpr const char* kCheck = "/kestrova/check_token.php";
constexpr const char* kChallenge = "/kestrova/get_ad_challenge.php";
constexpr const char* kReward = "/kestrova/reward_ad.php";
constexpr const char* kProfile = "/kestrova/get_user_data.php";
constexpr const char* kProgress = "/kestrova/update_progress.php";

// Five tickets and 0.25 USDT, which the popup has to show as "5 tickets" above "0.2500 USDT".
constexpr const char* kGranted = R"({"status":"success","ticket":5,"usdt":0.25,"message":"ok"})";

// A rewarded ad that must run 3 s for its reward and then stays until closed by hand.
StandinAdsSettings TestAds() {
  StandinAdsSettings s;
  s.initLatency = 0;
  s.loadLatency = 0.5;
  s.showSeconds = 0;
  s.rewardSeconds = 3;
  s.seed = 5;
  return s;
}

// The SDK and audio objects live here and are handed over by pointer, while the engine belongs to
// the base fixture. Tests may replace the engine to imitate a new run of the app: preferences,
// server, SDK and clock then carry over, so whatever one case leaves in them has to be reset for
// the next.
class WatchAdTest : public AppFixture {
 protected:
  WatchAdTest() : sdk(TestAds()) {
    SetAdsSdk(&sdk);
    SetAudioOutput(&audio);
    UseBackend(server.base());
    // These defaults describe the smooth path: a valid token, a challenge on request, a granted
    // reward and no mission. A test overrides just the reply it is about.
    Answer(kCheck, Reply::Json(R"({"status":"valid","message":""})"));
    Answer(kChallenge, Reply::Json(R"({"status":"success","token":"ch-1","expires_at":1800000000,"message":""})"));
    Answer(kReward, Reply::Json(kGranted));
    Answer(kProfile,
              Reply::Json(R"({"status":"success","message":"","balance":1.25,"ticket":45,"ref_code":"R1","lid":"L-7c2e5b9a","api_key":"k-9f2c41d7a0b3e6f85c1d2e3f4a5b6c7d"})"));
    Answer(kProgress, Reply::Json(R"({"status":"no_mission"})"));
    prefs().SetString("api_key", kApiKey);
    prefs().SetString("lid", kLid);
    prefs().SetString("email", kEmail);
    device->SetDeviceUniqueIdentifier("dev-42");
  }
  // Members of this class are destroyed before those of the base, so without the reset the
  // engine's objects would outlive the SDK and audio output they use. The global pointers are
  // cleared after it, while both targets still exist.
  ~WatchAdTest() override {
    engine.reset();
    SetAdsSdk(nullptr);
    SetAudioOutput(nullptr);
  }

  // One screen: a canvas root `name` with the manager's widgets, a profile component, a sound
  // manager, a mission reporter (kept across scenes) and the manager.
  WatchAdManager* BuildScreen(Engine& e, const std::string& name) {
    WatchAdManager* m = nullptr;
    GameObject* canvas = e.CreateObject(name);
    auto child = [&](const char* n, GameObject* parent) { return e.CreateObject(n, parent); };
    Button* button = child("WatchAdButton", canvas)->AddComponent<Button>();
    Text* status = child("StatusText", canvas)->AddComponent<Text>();
    Text* hint = child("Hint", canvas)->AddComponent<Text>();
    // The manager replaces this line when a reward is not credited and puts it back at the next
    // ad, so tests compare against exactly this text.
    hint->text = "Watch to the end.";
    // Both popups start out active, so tests that expect them closed also prove that the manager
    // hides them. The loading panel is switched off here by hand.
    GameObject* info = child("InfoPopup", canvas);
    GameObject* reward = child("RewardPopup", canvas);
    Text* rewardLabel = child("RewardText", reward)->AddComponent<Text>();
    GameObject* loading = child("LoadingPanel", canvas);
    loading->SetActive(false);
    auto* profile = child("UserData", canvas)->AddComponent<userDataScript>();
    GameObject* sounds = child("Sounds", canvas);
    auto* sm = sounds->AddComponent<SoundManager>();
    sm->sfxSource = sounds->AddComponent<AudioSource>();
    sm->popupWarning = SoundClips::PopupWarning();
    sm->popupDefault = SoundClips::PopupDefault();
    // The reporter and the manager are created outside the canvas, so deactivating the canvas
    // hides the card without deactivating them.
    e.CreateObject("MissionReporter")->AddComponent<MissionReporter>();
    m = e.CreateObject("WatchAdManager")->AddComponent<WatchAdManager>();
    m->watchAdButton = button;
    m->statusText = status;
    m->noticeText = hint;
    m->infoPopupPanel = info;
    m->rewardPopupPanel = reward;
    m->rewardText = rewardLabel;
    m->userDataScript = profile;
    m->loadingRewardPanel = loading;
    return m;
  }

  // Steps one frame after the build. Callers that depend on the first server replies still have to
  // use Settle or RunUntil.
  WatchAdManager* Make(const std::string& name = "Ads") {
    WatchAdManager* m = nullptr;
    engine->Build([&] { m = BuildScreen(*engine, name); });
    Step();
    return m;
  }

  // Frames of game time with the network pumped between them, until `done` holds.
  bool RunUntil(const std::function<bool()>& done, double maxRealSeconds = 10) {
    return PumpUntil(
        [&] {
          if (done()) return true;
          Step();
          return done();
        },
        maxRealSeconds);
  }

  // Answers `path` with `r` from now on (replacing what it answered before).
  void Answer(const std::string& path, Reply r) {
    // The handler keeps its own copy of the reply, since it is called long after the argument has
    // gone, and hands out the same answer for every request to the path.
    server.On("POST", path, [r](const RecordedRequest&) { return r; });
  }

  std::string Status(const std::string& screen = "Ads") const { return TextOf(screen + "/StatusText"); }

  // From start to an enabled "Watch Ad": the first pass's 5 s wait, the second check, a loaded ad.
  WatchAdManager* ReadyToWatch() {
    // EXPECT is used because ASSERT can't return from a function that yields a value. After a
    // timeout the failure is recorded and the caller carries on with a card that is not ready.
    WatchAdManager* m = Make();
    EXPECT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }));
    return m;
  }

  // Returns the popup clips in the order they were played. The search is anchored at position 0,
  // so a clip with "popup_" later in its name is left out.
  std::vector<std::string> PopupSounds() const {
    std::vector<std::string> out;
    for (const auto& p : audio.plays())
      if (p.clip.rfind("popup_", 0) == 0) out.push_back(p.clip);
    return out;
  }

  ScriptServer server;
  StandinAdsSdk sdk;
  RecordingAudioOutput audio;
};

// --------------------------------------------------------------------------------------------

TEST(WatchAdTexts, CooldownAsMinutesAndSeconds) {
  // Fractions are cut, not rounded, so 59.99 gives "00:59". Minutes do not roll over into hours:
  // 3629 s is 60 minutes and 29 seconds, and 6000.5 s needs three minute digits.
  struct Case {
    double left;
    const char* text;
  } cases[] = {{29.7, "00:29"}, {75, "01:15"}, {0.4, "00:00"}, {3629, "60:29"}, {59.99, "00:59"}, {600, "10:00"},
               {6000.5, "100:00"}};
  for (const Case& c : cases) EXPECT_EQ(WatchAdManager::FormatCooldown(c.left), c.text) << c.left;
}

TEST(WatchAdTexts, RewardTextShowsUsdtOnlyWhenPaid) {
  // The USDT line appears for positive amounts alone, so 0 and -1 both leave it out. Amounts are
  // rounded to four decimals, as 1.23456 to 1.2346, and one ticket still reads "tickets".
  struct Case {
    int ticket;
    float usdt;
    const char* text;
  } cases[] = {{5, 0, "5 tickets"}, {5, 0.25f, "5 tickets\n0.2500 USDT"}, {0, 0.05f, "0 tickets\n0.0500 USDT"},
               {1, -1, "1 tickets"}, {12, 1.23456f, "12 tickets\n1.2346 USDT"}};
  for (const Case& c : cases) EXPECT_EQ(WatchAdManager::RewardText(c.ticket, c.usdt), c.text);
}

TEST(WatchAdTexts, CooldownEndIsStoredInTheRoundTripForm) {
  // 2027-01-01T00:00:30.25Z
  const int64_t t = 1798761600000000LL + 30250000;
  // The value counts microseconds, but the text carries seven fraction digits, so the last one is
  // 0 here. Parsing the text has to give back the same number.
  EXPECT_EQ(WatchAdManager::FormatRoundTrip(t), "2027-01-01T00:00:30.2500000Z");
  EXPECT_EQ(WatchAdManager::ParseRoundTrip("2027-01-01T00:00:30.2500000Z"), t);
  // The fraction may be absent. The result is then the whole second, 250000 microseconds below t.
  EXPECT_EQ(WatchAdManager::ParseRoundTrip("2027-01-01T00:00:30Z"), t - 250000);
  // A month of 13 and a letter among the fraction digits make the whole text unreadable; no partly
  // parsed time comes back.
  for (const char* bad : {"", "garbage", "2027-13-01T00:00:30.2500000Z", "2027-01-01T00:00:30.25x0000Z"})
    EXPECT_FALSE(WatchAdManager::ParseRoundTrip(bad).has_value()) << bad;
}

// --------------------------------------------------------------------------------------------

TEST_F(WatchAdTest, TokenCheckOutcomes) {
  const Reply valid = Reply::Json(R"({"status":"valid","message":""})");
  // The status must match "valid" exactly, capitals included. Other replies that arrive with HTTP
  // success, even unreadable ones, lead to a challenge request. A failed transport does not,
  // although the 500 reply has a body saying "valid". With a session value missing, neither
  // request is sent.
  struct Case {
    const char* what;
    Reply check;
    const char* clearedKey;  // a stored value taken away first, or null
    bool valid;
    bool challengeFetched;
    bool requestSent;
    const char* status;  // the label once the check has answered, before the loop's next pass
  } cases[] = {
      {"valid", valid, nullptr, true, false, true, "Ad Not Ready"},
      {"Valid in another case", Reply::Json(R"({"status":"Valid"})"), nullptr, false, true, true, "Ad Not Ready"},
      {"an HTML page", Reply::Text("<html>oops</html>"), nullptr, false, true, true, "Ad Not Ready"},
      {"no status", Reply::Json(R"({"message":"valid"})"), nullptr, false, true, true, "Ad Not Ready"},
      {"transport failure", Reply::Json(R"({"status":"valid"})", 500), nullptr, false, false, true, "Connection Error"},
      {"dropped connection", Reply::Dropped(), nullptr, false, false, true, "Connection Error"},
      {"no api_key", valid, "api_key", false, false, false, "Ad Not Ready"},
      {"no lid", valid, "lid", false, false, false, "Ad Not Ready"},
      {"no email", valid, "email", false, false, false, "Ad Not Ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = std::make_unique<Engine>(clock, Platform().http);
    server.ClearRequests();
    Answer(kCheck, c.check);
    Answer(kChallenge, Reply::Json(R"({"status":"success","token":"ch-9","expires_at":77,"message":""})"));
    prefs().SetString("api_key", kApiKey);
    prefs().SetString("lid", kLid);
    prefs().SetString("email", kEmail);
    // Removes the token stored by an earlier case, which could otherwise satisfy the comparison at
    // the end of this one.
    prefs().DeleteKey("ad_challenge_token");
    // Runs after all three values have been restored, so each case lacks at most one of them.
    if (c.clearedKey) prefs().SetString(c.clearedKey, "");
    WatchAdManager* m = Make();
    // Settling without advancing the clock keeps the loop in its first wait, so the label read
    // next is the one left by the check itself.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m->isTokenValid, c.valid);
    EXPECT_EQ(Status(), c.status);
    auto checks = server.RequestsTo(kCheck);
    ASSERT_EQ(checks.size(), c.requestSent ? 1u : 0u);
    if (c.requestSent) {
      // Compares the order of the fields as well as their names. The key travels in a header and
      // has no place among them.
      EXPECT_EQ(checks[0].FieldNames(), (std::vector<std::string>{"lid", "email"}));
      EXPECT_EQ(checks[0].Field("email"), kEmail);
      EXPECT_EQ(checks[0].Header("X-API-KEY"), kApiKey);
      EXPECT_FALSE(checks[0].HasHeader("X-Auth-Key"));
    }
    auto challenges = server.RequestsTo(kChallenge);
    ASSERT_EQ(challenges.size(), c.challengeFetched ? 1u : 0u);
    if (c.challengeFetched) {
      EXPECT_EQ(challenges[0].FieldNames(), std::vector<std::string>{"device_id"});
      EXPECT_EQ(challenges[0].Field("device_id"), "dev-42");
      EXPECT_EQ(challenges[0].Header("X-API-KEY"), kApiKey);
      EXPECT_FALSE(challenges[0].HasHeader("X-Auth-Key"));
      EXPECT_EQ(prefs().GetString("ad_challenge_token"), "ch-9");
      // The expiry arrives as the JSON number 77 and is stored as text.
      EXPECT_EQ(prefs().GetString("ad_challenge_expiry"), "77");
    }
  }
}

TEST_F(WatchAdTest, ARefusedChallengeStoresNothing) {
  // The old token has to survive three kinds of useless reply: an error that does carry a token,
  // JSON that is not an object, and an HTTP failure. Each one gets a new engine, so that a first
  // check asks for the challenge again.
  prefs().SetString("ad_challenge_token", "old");
  Answer(kCheck, Reply::Json(R"({"status":"challenge_required"})"));
  for (Reply r : {Reply::Json(R"({"status":"error","token":"new"})"), Reply::Json("[]"), Reply::Text("", 503)}) {
    Answer(kChallenge, r);
    engine = std::make_unique<Engine>(clock, Platform().http);
    Make();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(prefs().GetString("ad_challenge_token"), "old");
  }
}

TEST_F(WatchAdTest, ButtonStaysDisabledForTheFirstFiveSecondsEvenWhenTheCheckSaysValid) {
  WatchAdManager* m = Make();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(m->isTokenValid);
  // The token is already valid at this point, but the label changes on the loop's next pass, which
  // comes after the 5 s wait. 4.9 s stays just short of it.
  Advance(4.9);
  EXPECT_EQ(Status(), "Ad Not Ready");
  EXPECT_FALSE(Get<Button>("Ads/WatchAdButton")->interactable);
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }));
  EXPECT_TRUE(Get<Button>("Ads/WatchAdButton")->interactable);
  EXPECT_GE(engine->time(), 5.0);
  EXPECT_EQ(server.RequestsTo(kCheck).size(), 2u) << "the loop checks once more, then stops checking";
  // Ten seconds would hold two more 5 s waits, so a loop that went on checking would show up in
  // the count.
  Advance(10);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kCheck).size(), 2u);
}

TEST_F(WatchAdTest, AFailingCheckIsRepeatedEveryFiveSecondsNotInATightLoop) {
  Answer(kCheck, Reply::Text("down", 500));
  Make();
  for (int i = 0; i < 30; ++i) {
    // Each reply is let in before the clock moves on, so time spent on the network does not
    // stretch the waits being counted.
    ASSERT_TRUE(Settle());
    Advance(1);
  }
  ASSERT_TRUE(Settle());
  // One at start, then one after each 5 s wait of the 30 s.
  EXPECT_GE(server.RequestsTo(kCheck).size(), 6u);
  // Thirty seconds hold six waits, which with the first check makes seven. The lower bound of six
  // allows for the last wait ending just after the 30 s.
  EXPECT_LE(server.RequestsTo(kCheck).size(), 7u);
  EXPECT_TRUE(server.RequestsTo(kChallenge).empty());
}

TEST_F(WatchAdTest, FirstClickOpensTheInfoPopupAndItsOkShowsTheAd) {
  WatchAdManager* m = ReadyToWatch();
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  EXPECT_TRUE(Shown("Ads/InfoPopup"));
  EXPECT_EQ(sdk.counters().shows, 0);
  // Opening the popup stores nothing; its OK does. A run that ends with the popup still open
  // therefore leaves the flag unset.
  EXPECT_FALSE(prefs().HasKey("AdInfoPopupShown"));

  m->OnInfoPopupOK();
  EXPECT_FALSE(Shown("Ads/InfoPopup"));
  EXPECT_EQ(prefs().GetInt("AdInfoPopupShown", 0), 1);
  // The label and the button change within the OK call, before the next frame brings the ad up.
  // This closes the gap in which a second tap could land.
  EXPECT_EQ(Status(), "Playing...");
  EXPECT_FALSE(Get<Button>("Ads/WatchAdButton")->interactable);
  Step();
  EXPECT_TRUE(sdk.isShowing());
  // The SDK outlives the engine, so the ad has to be closed before the new run. It closes before
  // its 3 s are up, so no reward and no cooldown get in the way of the second half.
  sdk.CloseShownAd();
  Advance(1);

  // Later clicks, also in a later run, skip the popup.
  engine = std::make_unique<Engine>(clock, Platform().http);
  ReadyToWatch();
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  EXPECT_FALSE(Shown("Ads/InfoPopup"));
  EXPECT_EQ(Status(), "Playing...");
}

TEST_F(WatchAdTest, AClickWithNoReadyAdStartsALoad) {
  prefs().SetInt("AdInfoPopupShown", 1);
  // Scripts the first load as a failure, which gives a valid token with no ad to show: the
  // "Preparing..." state.
  sdk.ScriptLoads({false});
  WatchAdManager* m = Make();
  ASSERT_TRUE(RunUntil([&] { return m->isTokenValid && Status() == "Preparing..."; }));
  EXPECT_TRUE(Logged(LogLevel::Error, "[AdMob] Rewarded Load failed: No fill."));
  m->watchAdButton->interactable = true;  // a tap that raced the repaint
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  EXPECT_EQ(Status(), "Loading...");
  // One load is the scripted failure and the other was started by the click itself.
  EXPECT_EQ(sdk.counters().rewardedLoads, 2);
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }));
}

// --------------------------------------------------------------------------------------------
// The reward

TEST_F(WatchAdTest, TheRewardRequestIsSignedAndCarriesTheStoredChallenge) {
  prefs().SetInt("AdInfoPopupShown", 1);
  prefs().SetString("ad_challenge_token", "ch-stored");
  prefs().SetString("ad_challenge_expiry", "1");  // long past: the client sends it anyway
  ReadyToWatch();
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  // The ad is still open here: the request leaves when the reward is earned and does not wait for
  // the close.
  ASSERT_TRUE(RunUntil([&] { return !server.RequestsTo(kReward).empty(); }));
  auto r = server.RequestsTo(kReward).at(0);
  EXPECT_EQ(r.FieldNames(), (std::vector<std::string>{"device_id", "timestamp", "nonce", "signature", "challenge_token"}));
  EXPECT_EQ(r.Field("device_id"), "dev-42");
  // The clock counts microseconds and the request carries whole seconds.
  EXPECT_EQ(r.Field("timestamp"), std::to_string(clock.UtcMicros() / 1000000));
  EXPECT_EQ(r.Field("challenge_token"), "ch-stored");
  const std::string nonce = r.Field("nonce");
  EXPECT_EQ(nonce.size(), 32u);
  EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The signed text is lid, email, timestamp and nonce, joined by bars in this order, with the API
  // key as the HMAC key. The server's side has to build the same text, so a change of order or
  // separator breaks the match.
  EXPECT_EQ(r.Field("signature"),
            ComputeHMACSHA256Hex(std::string(kLid) + "|" + kEmail + "|" + r.Field("timestamp") + "|" + nonce, kApiKey));
  EXPECT_EQ(r.Header("X-API-KEY"), kApiKey);
  EXPECT_FALSE(r.HasHeader("X-Auth-Key"));
}

TEST_F(WatchAdTest, TwoRewardsInOneSecondShareTheTimestampButNotTheNonce) {
  WatchAdManager* m = ReadyToWatch();
  // No frame passes between the two starts, so both requests read the same second. The nonce is
  // part of the signed text, which is why the signatures differ as well.
  m->StartCoroutine(m->SendAdRewardRequest());
  m->StartCoroutine(m->SendAdRewardRequest());
  ASSERT_TRUE(Settle());
  auto rs = server.RequestsTo(kReward);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].Field("timestamp"), rs[1].Field("timestamp"));
  EXPECT_NE(rs[0].Field("nonce"), rs[1].Field("nonce"));
  EXPECT_NE(rs[0].Field("signature"), rs[1].Field("signature"));
}

TEST_F(WatchAdTest, PopupOpensWhenBothTheCloseAndTheGrantAreIn) {
  // The popup needs both events, in either order. The cooldown hangs on earning alone, so the
  // refused reward starts one without a popup, while an ad closed early starts none.
  struct Case {
    const char* what;
    bool watchToTheEnd;
    bool holdReply;         // the grant arrives after the close
    const char* reply;      // "" for a granted reply
    bool popup;
    bool cooldown;
  } cases[] = {
      {"earned, closed, then granted", true, true, "", true, true},
      {"granted before the close", true, false, "", true, true},
      {"closed without earning", false, false, "", false, false},
      {"refused", true, false, R"({"status":"error","message":"no"})", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = std::make_unique<Engine>(clock, Platform().http);
    server.ClearRequests();
    audio.Clear();
    // A cooldown stored by the previous case would be resumed by this one and hold back "Watch
    // Ad".
    prefs().DeleteKey("NextAdRewardTime");
    prefs().SetInt("AdInfoPopupShown", 1);
    Reply reply = Reply::Json(*c.reply ? c.reply : kGranted);
    Answer(kReward, c.holdReply ? Reply::Held(reply) : reply);
    sdk.ScriptRewardedViews({c.watchToTheEnd});
    WatchAdManager* m = ReadyToWatch();
    ASSERT_TRUE(Press("Ads/WatchAdButton"));
    // Counted once the card is ready, so the fetches made during start-up are not taken for the
    // refresh that follows a grant.
    const size_t profileFetches = server.RequestsTo(kProfile).size();

    if (c.watchToTheEnd) {
      ASSERT_TRUE(RunUntil([&] { return sdk.counters().rewardsEarned > 0 && prefs().HasKey("NextAdRewardTime"); }));
      if (c.holdReply) {
        // Pumps the network alone. Game time stands still until the held reply has reached the
        // server's queue.
        ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
        EXPECT_TRUE(Shown("Ads/LoadingPanel"));
        sdk.CloseShownAd();
        Advance(0.5);
        EXPECT_FALSE(Shown("Ads/RewardPopup")) << "closed, but the grant is not in yet";
        server.Release();
      } else {
        ASSERT_TRUE(Settle());
        EXPECT_FALSE(Shown("Ads/LoadingPanel"));
        EXPECT_FALSE(Shown("Ads/RewardPopup")) << "granted, but the ad is still on screen";
        sdk.CloseShownAd();
        Step();  // the closed event
        EXPECT_FALSE(Shown("Ads/RewardPopup"));
        Step();  // one frame later
      }
    } else {
      // A view scripted to miss its reward ends by itself, so this branch does not close the ad by
      // hand.
      ASSERT_TRUE(RunUntil([&] { return !sdk.isShowing(); }));
      Advance(1);
    }
    ASSERT_TRUE(Settle());
    Step();

    EXPECT_FALSE(Shown("Ads/LoadingPanel"));
    EXPECT_EQ(Shown("Ads/RewardPopup"), c.popup);
    EXPECT_EQ(prefs().HasKey("NextAdRewardTime"), c.cooldown);
    EXPECT_EQ(server.RequestsTo(kReward).size(), c.watchToTheEnd ? 1u : 0u);
    if (c.popup) {
      EXPECT_EQ(TextOf("Ads/RewardPopup/RewardText"), "5 tickets\n0.2500 USDT");
      EXPECT_EQ(PopupSounds(), std::vector<std::string>{"popup_warning"});
      EXPECT_FALSE(m->hasPendingReward);
      EXPECT_EQ(server.RequestsTo(kProfile).size(), profileFetches + 1) << "the profile is refreshed";
      auto progress = server.RequestsTo(kProgress);
      ASSERT_EQ(progress.size(), 1u);
      EXPECT_EQ(progress[0].Field("type"), "watch_ad");
      EXPECT_EQ(progress[0].Field("amount"), "1");
    } else {
      EXPECT_TRUE(PopupSounds().empty());
      EXPECT_EQ(server.RequestsTo(kProfile).size(), profileFetches);
      EXPECT_TRUE(server.RequestsTo(kProgress).empty());
    }
    if (c.cooldown) {
      Advance(1.5);
      EXPECT_EQ(Status().substr(0, 3), "00:") << Status();
      EXPECT_NE(Status(), "Watch Ad");
    } else {
      // With no cooldown running, the card has to load another ad and come back to "Watch Ad".
      ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; })) << Status();
    }
  }
}

TEST_F(WatchAdTest, APhoneWithoutAChallengeFetchesOneBeforeTheRewardAndTheNextTwentySecondsAfterTheGrant) {
  // The check says "valid" through another phone's challenge: this one holds none of its own.
  prefs().SetInt("AdInfoPopupShown", 1);
  ReadyToWatch();
  ASSERT_TRUE(server.RequestsTo(kChallenge).empty()) << "a valid check fetches no challenge";
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  ASSERT_TRUE(RunUntil([&] { return !server.RequestsTo(kReward).empty(); }));
  ASSERT_TRUE(Settle());
  ASSERT_EQ(server.RequestsTo(kChallenge).size(), 1u);
  EXPECT_EQ(server.RequestsTo(kChallenge)[0].Field("device_id"), "dev-42");
  // The token from the fetch is already in the reward request, so the request has to wait for the
  // challenge reply. The single fetch counted above also shows that the later one is not yet due.
  EXPECT_EQ(server.RequestsTo(kReward)[0].Field("challenge_token"), "ch-1");

  // Holding one, the phone fetches the next only 20 s after the grant.
  Answer(kChallenge, Reply::Json(R"({"status":"success","token":"ch-2","expires_at":1800000000,"message":""})"));
  // 19.5 s stays below the 20 s delay, and one more second passes it at 20.5 s.
  Advance(19.5);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kChallenge).size(), 1u);
  Advance(1);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kChallenge).size(), 2u);
  EXPECT_EQ(prefs().GetString("ad_challenge_token"), "ch-2");
}

TEST_F(WatchAdTest, ARewardThatWasNotGrantedFetchesANewChallengeForTheNextAd) {
  // The hint quotes the server's message if there is one. Otherwise it tells apart a refusal
  // without a reason, an unreadable body and a failed transport, which shows the HTTP status line.
  struct Case {
    const char* what;
    Reply reply;
    size_t challengesAtOnce;  // fetched within the reward's own round
    const char* hint;         // the card's hint line once the reply is in
  } cases[] = {
      {"refused for its challenge", Reply::Json(R"({"status":"error","message":"Invalid or used challenge."})"), 1,
       "No reward was credited: Invalid or used challenge."},
      {"refused for the server's spacing", Reply::Json(R"({"status":"error"})"), 1,
       "No reward was credited: the server refused it"},
      {"an HTML page", Reply::Text("<html>busy</html>"), 1,
       "No reward was credited: the server's reply could not be read"},
      {"a transport failure", Reply::Text("", 502), 1, "No reward was credited: HTTP/1.1 502 Bad Gateway"},
      {"granted", Reply::Json(kGranted), 0, "Watch to the end."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = std::make_unique<Engine>(clock, Platform().http);
    server.ClearRequests();
    prefs().SetInt("AdInfoPopupShown", 1);
    prefs().DeleteKey("NextAdRewardTime");
    // With a token in hand the phone fetches none before the reward, so every fetch counted below
    // was caused by the reply.
    prefs().SetString("ad_challenge_token", "ch-spent");
    Answer(kReward, c.reply);
    Answer(kChallenge, Reply::Json(R"({"status":"success","token":"ch-new","expires_at":1800000000,"message":""})"));
    WatchAdManager* m = ReadyToWatch();
    ASSERT_TRUE(Press("Ads/WatchAdButton"));
    ASSERT_TRUE(RunUntil([&] { return !server.RequestsTo(kReward).empty(); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.RequestsTo(kReward)[0].Field("challenge_token"), "ch-spent");
    EXPECT_EQ(server.RequestsTo(kChallenge).size(), c.challengesAtOnce);
    EXPECT_EQ(TextOf("Ads/Hint"), c.hint);
    // A grant has no immediate refetch to follow up. This case stands last in the table, so the ad
    // it leaves open disturbs no later one.
    if (c.challengesAtOnce == 0) continue;
    EXPECT_EQ(prefs().GetString("ad_challenge_token"), "ch-new");
    // The next reward carries it.
    Answer(kReward, Reply::Json(kGranted));
    // Starts the request directly, which tests the new token without playing a second ad.
    m->StartCoroutine(m->SendAdRewardRequest());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(server.RequestsTo(kReward).size(), 2u);
    EXPECT_EQ(server.RequestsTo(kReward)[1].Field("challenge_token"), "ch-new");
    // The next ad puts the hint back.
    sdk.CloseShownAd();
    // Lets the cooldown run out, and also passes the 20 s after which the grant above fetches
    // another challenge.
    Advance(31);
    ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }));
    ASSERT_TRUE(Press("Ads/WatchAdButton"));
    EXPECT_EQ(TextOf("Ads/Hint"), "Watch to the end.");
    // The refetch 20 s after the grant may still be on its way: it must not count for the next case.
    ASSERT_TRUE(Settle());
  }
}

TEST_F(WatchAdTest, MissingSessionAtTheRewardSendsNothingAndTheCooldownStillRuns) {
  prefs().SetInt("AdInfoPopupShown", 1);
  WatchAdManager* m = ReadyToWatch();
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  Step();
  // The session disappears after the ad has started and before its reward is earned, so the
  // request finds no key at the moment it should be sent.
  prefs().DeleteKey("api_key");
  ASSERT_TRUE(RunUntil([&] { return prefs().HasKey("NextAdRewardTime"); }));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kReward).empty());
  // The early way out must not leave the loading panel over the card or a reward waiting for its
  // popup.
  EXPECT_FALSE(Shown("Ads/LoadingPanel"));
  EXPECT_FALSE(m->hasPendingReward);
  Advance(1.5);
  EXPECT_EQ(Status().substr(0, 3), "00:");
}

TEST_F(WatchAdTest, TheAdOnScreenIsNotReplacedByALoadWhileItPlays) {
  // A countdown longer than the load spacing: a load during the show would destroy the ad.
  sdk.settings().rewardSeconds = 45;
  prefs().SetInt("AdInfoPopupShown", 1);
  ReadyToWatch();
  Advance(21);  // the last load request is now more than 20 s old
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  // Counted with the ad already started. The 45 s show lasts more than twice the 20 s load
  // spacing, so a loop that ignored the running ad would have time to load again.
  const int loads = sdk.counters().rewardedLoads;
  ASSERT_TRUE(RunUntil([&] { return sdk.counters().rewardsEarned == 1; }, 20));
  EXPECT_EQ(sdk.counters().rewardedLoads, loads);
  EXPECT_EQ(sdk.counters().destroys, 0);
  sdk.CloseShownAd();
  ASSERT_TRUE(Settle());
  Advance(1);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Shown("Ads/RewardPopup"));
}

TEST_F(WatchAdTest, TheNextAdIsPreloadedWithFifteenSecondsLeft) {
  prefs().SetInt("AdInfoPopupShown", 1);
  WatchAdManager* m = ReadyToWatch();
  Advance(21);  // the first load request is long past the spacing
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  ASSERT_TRUE(RunUntil([&] { return sdk.counters().rewardsEarned == 1; }));
  sdk.CloseShownAd();
  const int loads = sdk.counters().rewardedLoads;
  // Both values are UTC microseconds. The result goes negative once the cooldown is over.
  auto secondsLeft = [&] { return static_cast<double>(m->nextAdTime - clock.UtcMicros()) / 1e6; };
  ASSERT_TRUE(RunUntil([&] { return secondsLeft() < 16; }, 20));
  EXPECT_EQ(sdk.counters().rewardedLoads, loads) << "no load while more than 15 s are left";
  ASSERT_TRUE(RunUntil([&] { return sdk.counters().rewardedLoads > loads; }, 5));
  EXPECT_LE(secondsLeft(), 15);
  // The loop notices the 15 s mark on its next pass, not at the exact moment, so the load may come
  // up to 1.1 s late.
  EXPECT_GT(secondsLeft(), 13.9);
  EXPECT_TRUE(Logged(LogLevel::Info, "[AdMob] Loading rewarded ad..."));
  // Ready before the countdown ends: "Watch Ad" waits for it all the same.
  ASSERT_TRUE(RunUntil([&] { return Logged(LogLevel::Info, "[AdMob] Rewarded ad loaded.") && secondsLeft() < 10; }));
  EXPECT_EQ(Status().substr(0, 3), "00:");
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }, 15));
  EXPECT_LE(secondsLeft(), 0);
}

// --------------------------------------------------------------------------------------------
// The cooldown across runs

TEST_F(WatchAdTest, ARestartDuringTheCooldownResumesItAndAnUnreadableValueMeansNone) {
  // The clock starts at 2027-01-01T00:00:00Z.
  prefs().SetString("NextAdRewardTime", "2027-01-01T00:00:20.5000000Z");
  Make();
  // 20.5 s are stored and the first wait takes 5 s, so the countdown first appears with about 15 s
  // left and starts with "00:1".
  ASSERT_TRUE(RunUntil([&] { return Status().rfind("00:1", 0) == 0; })) << Status();
  const double shownAt = engine->time();
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }, 20));
  EXPECT_NEAR(engine->time(), 20.5, 1.1);
  EXPECT_GT(engine->time(), shownAt);

  engine = std::make_unique<Engine>(clock, Platform().http);
  prefs().SetString("NextAdRewardTime", "next tuesday");
  Make();
  // The first label after start-up must already be "Watch Ad", with no countdown in between.
  ASSERT_TRUE(RunUntil([&] { return Status() != "Ad Not Ready"; }));
  EXPECT_EQ(Status(), "Watch Ad");
}

TEST_F(WatchAdTest, TheCountdownFollowsThePhoneClock) {
  prefs().SetInt("AdInfoPopupShown", 1);
  ReadyToWatch();
  ASSERT_TRUE(Press("Ads/WatchAdButton"));
  ASSERT_TRUE(RunUntil([&] { return prefs().HasKey("NextAdRewardTime"); }));
  clock.ShiftUtc(-3600LL * 1000000);  // the user sets the clock back an hour
  // The stored end is a fixed UTC time, so turning the clock back adds 3600 s to what is left: 29
  // s would become 3629 s, shown as "60:29".
  Advance(1.1);
  EXPECT_EQ(Status().substr(0, 3), "60:") << Status();
}

// --------------------------------------------------------------------------------------------
// A later copy

TEST_F(WatchAdTest, ALaterCopyHandsItsReferencesToTheLivingManager) {
  engine->RegisterScene("First", [&](Engine& e) { BuildScreen(e, "First"); });
  engine->RegisterScene("Second", [&](Engine& e) { BuildScreen(e, "Second"); });
  engine->LoadScene("First");
  engine->FlushSceneLoad();
  Step();
  WatchAdManager* living = WatchAdManager::Instance.get();
  ASSERT_NE(living, nullptr);
  // A Ref reads as false once its object is destroyed, which is how the end of the test tells that
  // the first scene's panel has gone.
  Ref<GameObject> firstLoading = living->loadingRewardPanel;
  ASSERT_TRUE(RunUntil([&] { return Status("First") == "Watch Ad"; }));

  engine->LoadScene("Second");
  Step();
  Step();  // the copy that handed over is gone
  EXPECT_EQ(WatchAdManager::Instance.get(), living);
  EXPECT_EQ(engine->FindObjectsOfType<WatchAdManager>().size(), 1u);
  // The handover writes this label and locks the new button at once, so the second screen does not
  // offer an ad before the living manager's next pass.
  EXPECT_EQ(TextOf("Second/StatusText"), "Checking...");
  EXPECT_FALSE(Get<Button>("Second/WatchAdButton")->interactable);
  EXPECT_FALSE(Shown("Second/InfoPopup"));
  EXPECT_FALSE(Shown("Second/RewardPopup"));
  EXPECT_EQ(living->watchAdButton.get(), Get<Button>("Second/WatchAdButton"));
  EXPECT_EQ(living->rewardText.get(), Get<Text>("Second/RewardPopup/RewardText"));
  EXPECT_EQ(living->noticeText.get(), Get<Text>("Second/Hint"));
  EXPECT_EQ(living->userDataScript.get(), Get<userDataScript>("Second/UserData"));
  EXPECT_FALSE(living->loadingRewardPanel) << "the first scene's panel went with it and is not replaced";
  EXPECT_FALSE(firstLoading);
  EXPECT_TRUE(living->isTokenValid) << "the token state carries on";

  // The next pass writes the new label; the new button reaches the living manager.
  Advance(1.1);
  EXPECT_EQ(TextOf("Second/StatusText"), "Watch Ad");
  ASSERT_TRUE(Press("Second/WatchAdButton"));
  EXPECT_TRUE(Shown("Second/InfoPopup"));
}

// --------------------------------------------------------------------------------------------
// The card's screen closed and opened again

TEST_F(WatchAdTest, TheCardWorksWhenItsScreenIsClosedMidRequestOrMidCountdownAndOpenedAgain) {
  // Leave destroys the screen and builds a new one on return, whose manager hands its references
  // to the living one. Hide keeps the same widgets and merely deactivates them.
  enum class Close { Leave, Hide };
  struct Case {
    const char* what;
    Close close;
    bool midRequest;  // else mid-countdown
  } cases[] = {
      {"left for another screen during the reward request", Close::Leave, true},
      {"left for another screen during the countdown", Close::Leave, false},
      {"hidden during the reward request", Close::Hide, true},
      {"hidden during the countdown", Close::Hide, false},
  };
  auto profileWith = [](int tickets) {
    return Reply::Json(R"({"status":"success","message":"","balance":1.25,"ticket":)" + std::to_string(tickets) +
                       R"(,"ref_code":"R1","lid":"L-7c2e5b9a","api_key":"k-9f2c41d7a0b3e6f85c1d2e3f4a5b6c7d"})");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = std::make_unique<Engine>(clock, Platform().http);
    engine->RegisterScene("Profile", [&](Engine& e) { BuildScreen(e, "Profile"); });
    engine->RegisterScene("Home", [](Engine&) {});
    auto open = [&](const char* scene) {
      engine->LoadScene(scene);
      engine->FlushSceneLoad();
      Step();
    };
    server.ClearRequests();
    audio.Clear();
    prefs().DeleteKey("NextAdRewardTime");
    prefs().SetInt("AdInfoPopupShown", 1);
    Answer(kProfile, profileWith(45));
    Answer(kReward, c.midRequest ? Reply::Held(Reply::Json(kGranted)) : Reply::Json(kGranted));

    open("Profile");
    ASSERT_TRUE(RunUntil([&] { return Status("Profile") == "Watch Ad"; }));
    // The SDK's counters run on across the cases, so the wait below compares with a starting value
    // and not with 1.
    const int earned = sdk.counters().rewardsEarned;
    ASSERT_TRUE(Press("Profile/WatchAdButton"));
    ASSERT_TRUE(RunUntil([&] { return sdk.counters().rewardsEarned == earned + 1; }));
    sdk.CloseShownAd();
    Advance(0.1);
    if (c.midRequest) {
      ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
      ASSERT_TRUE(Shown("Profile/LoadingPanel"));
    } else {
      ASSERT_TRUE(Settle());
      Step();
      ASSERT_TRUE(Shown("Profile/RewardPopup"));
      // The popup is dismissed before the screen closes, so one seen after the return would have
      // been wrongly opened a second time.
      Object("Profile/RewardPopup")->SetActive(false);
      Advance(10);
    }

    // Closed; meanwhile the server answers (it has credited the reward).
    if (c.close == Close::Leave) open("Home");
    else Object("Profile")->SetActive(false);
    if (c.midRequest) {
      // Set before the held grant is released, so a profile fetch caused by the grant already sees
      // 50: the 45 from before plus the 5 granted.
      Answer(kProfile, profileWith(50));
      server.Release();
    }
    ASSERT_TRUE(Settle());
    Advance(5);
    ASSERT_TRUE(Settle());

    if (c.close == Close::Leave) open("Profile");
    else Object("Profile")->SetActive(true);
    // Long enough for the loop's next pass, which brings the reopened card up to date.
    Advance(1.1);
    ASSERT_TRUE(Settle());
    Step();

    EXPECT_FALSE(Shown("Profile/LoadingPanel"));
    // A grant that arrives while the card is closed has to keep its popup until the card is back.
    // In the countdown cases the popup was already seen, so none may appear.
    EXPECT_EQ(Shown("Profile/RewardPopup"), c.midRequest) << "the granted reward's popup";
    if (c.midRequest) {
      EXPECT_EQ(TextOf("Profile/RewardPopup/RewardText"), "5 tickets\n0.2500 USDT");
      EXPECT_EQ(PopupSounds(), std::vector<std::string>{"popup_warning"});
    }
    EXPECT_EQ(prefs().GetInt("ticket"), c.midRequest ? 50 : 45) << "the profile follows the credited reward";

    // The countdown goes on from its stored end.
    const auto end = WatchAdManager::ParseRoundTrip(prefs().GetString("NextAdRewardTime"));
    ASSERT_TRUE(end.has_value());
    const double left = static_cast<double>(*end - clock.UtcMicros()) / 1e6;
    ASSERT_GT(left, 1);
    const std::string shown = Status("Profile");
    ASSERT_EQ(shown.substr(0, 3), "00:") << shown;
    const int seconds = std::stoi(shown.substr(3));
    EXPECT_GE(seconds, static_cast<int>(left));
    // The label was written on the last pass and may be up to a second old: with 12.4 s left it
    // can read 12 or 13.
    EXPECT_LE(seconds, static_cast<int>(left) + 1);

    // And the next ad can be watched once it is over.
    Answer(kReward, Reply::Json(kGranted));
    ASSERT_TRUE(RunUntil([&] { return Status("Profile") == "Watch Ad"; }, 20)) << Status("Profile");
    EXPECT_GE(clock.UtcMicros(), *end);
    ASSERT_TRUE(Press("Profile/WatchAdButton"));
    // The server's record was cleared at the start of the case, so the first reward and this one
    // make two.
    ASSERT_TRUE(RunUntil([&] { return server.RequestsTo(kReward).size() == 2; }));
    sdk.CloseShownAd();
    Advance(0.1);
    ASSERT_TRUE(Settle());
    Step();
    EXPECT_TRUE(Shown("Profile/RewardPopup"));
  }
}

}  // namespace
}  // namespace kestrova::testing
