/*
 * Checks the manager that stands between the game and the ads SDK. Its ShowAd either shows a held
 * ad and runs the callback one frame after the close is reported, or runs the callback at once
 * when no ad is ready or the last close was under 60 seconds ago. The tests tell these paths apart
 * by the log lines and the SDK's counters. The SDK has to be installed before a manager is made,
 * because the manager's Start begins the first load. Shifting the wall clock alone moves the
 * interval on without running frames.
 */
#include <gtest/gtest.h>

#include "Scripts/ads/InterstitialAdManager.h"
#include "platform/standins/ads_sdk.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

// These must match the manager's log texts letter for letter, since the tests find out what it did
// by looking for them.
constexpr const char* kShown = "[AdMob] Interstitial gösteriliyor...";
constexpr const char* kNotReady = "[AdMob] Interstitial hazır değil, pas geçiliyor.";
constexpr const char* kLoading = "[AdMob] Interstitial yükleniyor...";
constexpr const char* kLoaded = "[AdMob] Interstitial yüklendi ve hazır.";
constexpr const char* kClosed = "[AdMob] Reklam kapatıldı.";

// Every load is filled and needs no wait for initialisation. The half second of latency leaves a
// time in which a load is in flight, and a shown ad ends by itself after 2 s.
StandinAdsSettings QuickAds() {
  StandinAdsSettings s;
  s.fillRate = 1;
  s.initLatency = 0;
  s.loadLatency = 0.5;
  s.showSeconds = 2;
  s.seed = 7;
  return s;
}

class GateTest : public AppFixture {
 protected:
  GateTest() : sdk(QuickAds()) { SetAdsSdk(&sdk); }
  // The SDK member is destroyed right after this body, while the engine in the base class lives
  // on, so the installed pointer has to be cleared first.
  ~GateTest() override { SetAdsSdk(nullptr); }

  void MakeGate() {
    engine->Build([&] { gate = engine->CreateObject("Gate")->AddComponent<InterstitialAdManager>(); });
    Step();  // Start: the first load
  }
  // Looks through all the logs kept so far, so a line from an earlier load ends the wait at once.
  // Clear the logs first when a new load is meant. The assertion leaves only this helper, not the
  // calling test.
  void WaitUntilReady() {
    for (int i = 0; i < 120 && !Logged(LogLevel::Info, kLoaded); ++i) Step();
    ASSERT_TRUE(Logged(LogLevel::Info, kLoaded));
  }
  // Frames until the shown ad has gone and the next frame ran.
  void WatchAdToTheEnd() {
    for (int i = 0; i < 600 && sdk.isShowing(); ++i) Step();
    // The first of these two frames delivers the closed event; the second runs the caller's
    // callback.
    Step();
    Step();
  }
  int Count(LogLevel level, const std::string& text) const {
    int n = 0;
    for (const auto& l : logs())
      if (l.level == level && l.text == text) ++n;
    return n;
  }
  // Moves the wall clock and the game clock together by exactly `seconds`, then runs a frame.
  void Wait(double seconds) {
    clock.Advance(seconds);
    engine->Tick();
  }

  StandinAdsSdk sdk;
  InterstitialAdManager* gate = nullptr;
};

TEST_F(GateTest, TheFirstCallShowsAReadyAdAndRunsTheCallbackOnceAfterTheClose) {
  MakeGate();
  EXPECT_TRUE(Logged(LogLevel::Info, kLoading));
  WaitUntilReady();
  int runs = 0;
  gate->ShowAd([&] { ++runs; });
  // Logged inside the call, although the overlay opens on the next frame.
  EXPECT_TRUE(Logged(LogLevel::Info, kShown));
  EXPECT_EQ(runs, 0);
  Step();
  EXPECT_TRUE(sdk.isShowing());
  EXPECT_NE(engine->FindRoot("InterstitialAdOverlay"), nullptr);

  // The callback waits one frame after the SDK reports the close.
  while (sdk.isShowing()) Step();
  const int closesBefore = sdk.counters().closes;
  // The counter moves as soon as the ad is gone, ahead of the closed event that the manager waits
  // for.
  EXPECT_EQ(closesBefore, 1);
  EXPECT_EQ(runs, 0);
  Step();  // the closed event arrives
  EXPECT_EQ(runs, 0);
  Step();  // one frame later
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(Logged(LogLevel::Info, kClosed));
  EXPECT_EQ(sdk.counters().destroys, 1);
  EXPECT_EQ(sdk.counters().interstitialLoads, 2) << "a new load after the close";
  // More time passes to show that the callback does not run again.
  Advance(5);
  EXPECT_EQ(runs, 1);
}

TEST_F(GateTest, ACallbackThatCallsAgainFallsInsideTheInterval) {
  MakeGate();
  WaitUntilReady();
  int inner = 0;
  // The inner call is made from the outer callback, so soon after the close that the time left
  // still prints as 60.0. It shows nothing and runs its own callback at once.
  gate->ShowAd([&] { gate->ShowAd([&] { ++inner; }); });
  WatchAdToTheEnd();
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(Logged(LogLevel::Info, "[AdMob] Reklam 'Cooldown' sürecinde. 60.0 saniye kaldı. Reklam pas geçiliyor."));
  EXPECT_EQ(sdk.counters().shows, 1);
}

TEST_F(GateTest, TwoCallsBeforeTheAdOpensRunEachCallbackExactlyOnce) {
  for (bool readyUntilOpened : {false, true}) {
    SCOPED_TRACE(readyUntilOpened ? "the SDK reports the ad ready until it opens" : "not ready once shown");
    if (gate) {
      // The gate of the pass before must be gone before the next is made, since a second one
      // removes itself while the first is alive.
      engine->Destroy(&gate->gameObject());
      Step();
    }
    // Without this, WaitUntilReady would accept the loaded line of the pass before.
    ClearLogs();
    sdk.settings().readyUntilOpened = readyUntilOpened;
    // A copy. The counters run on through both passes, so each check compares differences.
    const auto before = sdk.counters();
    MakeGate();
    WaitUntilReady();
    int first = 0, second = 0;
    gate->ShowAd([&] { ++first; });
    gate->ShowAd([&] { ++second; });  // a double tap in the same frame
    EXPECT_EQ(second, 1) << "no second ad to show: it runs at once";
    EXPECT_EQ(first, 0);
    WatchAdToTheEnd();
    Advance(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(sdk.counters().shows - before.shows, 1);
    EXPECT_EQ(sdk.counters().showFailures - before.showFailures, 0);
    // The second call loaded a fresh ad during the show; the close destroyed the shown one only.
    EXPECT_EQ(sdk.counters().destroys - before.destroys, 1);
    // One load from Start and one from the second call. The close adds none, because an ad is
    // already held.
    EXPECT_EQ(sdk.counters().interstitialLoads - before.interstitialLoads, 2);
    // Counted in microseconds: 61 s, just past the interval of 60.
    clock.ShiftUtc(61'000'000);
    gate->ShowAd([&] { ++first; });
    EXPECT_EQ(sdk.counters().shows - before.shows, 2) << "the fresh ad is held and shown";
    WatchAdToTheEnd();
    EXPECT_EQ(first, 2);
  }
}

TEST_F(GateTest, TheIntervalCountsFromTheCloseOfTheLastShownAd) {
  // At 59.5 s the call is held back with 0.5 s left, printed with the decimal mark of the culture.
  // At exactly 60 s the ad shows, so the limit itself counts as passed.
  struct Case {
    const char* culture;
    double after;  // seconds after the close
    bool shows;
    const char* log;  // the interval line, when held back
  } cases[] = {
      {"invariant", 59.5, false, "[AdMob] Reklam 'Cooldown' sürecinde. 0.5 saniye kaldı. Reklam pas geçiliyor."},
      {"de-DE", 59.5, false, "[AdMob] Reklam 'Cooldown' sürecinde. 0,5 saniye kaldı. Reklam pas geçiliyor."},
      {"invariant", 60, true, nullptr},
      {"invariant", 75, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + std::to_string(c.after));
    if (gate) {
      engine->Destroy(&gate->gameObject());
      Step();
    }
    ClearLogs();
    Platform().culture = Culture::Find(c.culture);
    sdk.settings().loadLatency = 0.5;
    MakeGate();
    WaitUntilReady();
    // The next load answers on the next frame, so no game time needs to pass after the close.
    sdk.settings().loadLatency = 0;
    // An empty callback is allowed here too; the ad is shown just to start the interval.
    gate->ShowAd({});
    for (int i = 0; i < 600 && !Logged(LogLevel::Info, kClosed); ++i) Step();
    ASSERT_TRUE(Logged(LogLevel::Info, kClosed));
    // Frames that move no clock. They let the next ad load while the time since the close stays at
    // zero, so the shift below sets it exactly.
    Step(0);
    Step(0);
    const int loads = sdk.counters().interstitialLoads;
    const int shows = sdk.counters().shows;
    clock.ShiftUtc(static_cast<int64_t>(c.after * 1e6));  // the wall clock alone, exactly
    int runs = 0;
    // The first show logged the same line, which would satisfy the check below.
    ClearLogs();
    gate->ShowAd([&] { ++runs; });
    if (c.shows) {
      EXPECT_TRUE(Logged(LogLevel::Info, kShown));
      EXPECT_EQ(sdk.counters().shows, shows + 1);
      EXPECT_EQ(runs, 0);
      WatchAdToTheEnd();
      EXPECT_EQ(runs, 1);
    } else {
      EXPECT_EQ(runs, 1);
      EXPECT_TRUE(Logged(LogLevel::Info, c.log));
      EXPECT_EQ(sdk.counters().interstitialLoads, loads) << "no load inside the interval";
      EXPECT_EQ(sdk.counters().shows, shows);
    }
  }
}

TEST_F(GateTest, WithNoAdReadyTheCallbackRunsAtOnceAndALoadStartsUnlessOneIsInFlight) {
  sdk.settings().fillRate = 0;
  MakeGate();
  EXPECT_EQ(sdk.counters().interstitialLoads, 1);
  int runs = 0;
  gate->ShowAd([&] { ++runs; });  // the first load is still in flight
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(Logged(LogLevel::Warning, kNotReady));
  EXPECT_EQ(sdk.counters().interstitialLoads, 1);

  // The latency is 0.5 s, so the failure has arrived and the retry is still far off.
  Advance(1);  // the load failed; a retry waits 30 s
  EXPECT_TRUE(Logged(LogLevel::Warning,
                     "[AdMob] Interstitial yüklenemedi: Code: 3, Domain: kestrova.ads.standin, Message: No fill."));
  gate->ShowAd(nullptr);  // no callback: nothing to run
  // The call does not wait for the retry timer, but starts the second load itself.
  EXPECT_EQ(sdk.counters().interstitialLoads, 2) << "nothing in flight: this call loads";
}

TEST_F(GateTest, FailedLoadsAreRetriedEveryThirtySecondsForAsLongAsTheyFail) {
  sdk.settings().fillRate = 0;
  MakeGate();
  // Each load fails 0.5 s after it starts and the next starts 30 s after that failure.
  struct Check {
    double at;
    // Traced: load 1 fails at 0.5, load 2 starts at 30.5 and fails at 31, load 3 starts at 61 and
    // fails at 61.5, load 4 starts at 91.5. The checks sit 0.1 s either side of each start.
    int loads;
  } checks[] = {{0.4, 1}, {30.4, 1}, {30.6, 2}, {60.9, 2}, {61.1, 3}, {91.4, 3}, {91.6, 4}};
  double now = 0;
  for (const Check& c : checks) {
    SCOPED_TRACE(c.at);
    // Times in the table count from the start, so only the difference is advanced.
    Advance(c.at - now);
    now = c.at;
    EXPECT_EQ(sdk.counters().interstitialLoads, c.loads);
  }
  sdk.settings().fillRate = 1;
  // From 91.6 to 122.6. Even if load 4 still fails at 92, its retry starts at 122 and is answered
  // at 122.5.
  Advance(31);
  EXPECT_TRUE(Logged(LogLevel::Info, kLoaded));
  const int loads = sdk.counters().interstitialLoads;
  Advance(90);
  EXPECT_EQ(sdk.counters().interstitialLoads, loads) << "no retries once an ad is held";
}

TEST_F(GateTest, AFailedShowRunsTheCallbackOnceAndKeepsTheInterval) {
  MakeGate();
  WaitUntilReady();
  sdk.ScriptShows({false});
  int runs = 0;
  gate->ShowAd([&] { ++runs; });
  Step();  // the failure arrives
  EXPECT_EQ(runs, 0);
  Step();
  EXPECT_EQ(runs, 1);
  // Only the start of the line is compared, as the rest is the SDK's own error text.
  bool failedLogged = false;
  for (const auto& l : logs())
    if (l.level == LogLevel::Warning && l.text.starts_with("[AdMob] Gösterim hatası: Code: ")) failedLogged = true;
  EXPECT_TRUE(failedLogged);
  EXPECT_EQ(sdk.counters().destroys, 0) << "a failed ad is dropped, not destroyed";

  // No close happened, so the next ready ad shows at once.
  WaitUntilReady();
  // Drops the line of the first load, so the wait below needs the load that followed the failed
  // show.
  ClearLogs();
  WaitUntilReady();
  // The wall clock is not shifted here. The ad still shows, because a failed show starts no
  // interval.
  gate->ShowAd([&] { ++runs; });
  EXPECT_TRUE(Logged(LogLevel::Info, kShown));
  WatchAdToTheEnd();
  EXPECT_EQ(runs, 2);
}

TEST_F(GateTest, ALaterGateRemovesItselfAndTheHeldAdSurvivesSceneChanges) {
  // Both scenes make a gate, so each later scene load brings a second one while the first
  // survives.
  engine->RegisterScene("Boot", [](Engine& e) { e.CreateObject("Gate")->AddComponent<InterstitialAdManager>(); });
  engine->RegisterScene("Home", [](Engine& e) { e.CreateObject("Gate")->AddComponent<InterstitialAdManager>(); });
  engine->LoadScene("Boot");
  engine->FlushSceneLoad();
  InterstitialAdManager* first = InterstitialAdManager::Instance.get();
  ASSERT_NE(first, nullptr);
  WaitUntilReady();
  engine->LoadScene("Home");
  // These two frames let the scene change happen and the later copy remove itself.
  Step();
  Step();
  EXPECT_EQ(InterstitialAdManager::Instance.get(), first);
  EXPECT_EQ(engine->FindObjectsOfType<InterstitialAdManager>().size(), 1u);
  EXPECT_EQ(sdk.counters().interstitialLoads, 1) << "the later copy loads nothing";
  int runs = 0;
  first->ShowAd([&] { ++runs; });
  EXPECT_TRUE(Logged(LogLevel::Info, kShown));
  WatchAdToTheEnd();
  EXPECT_EQ(runs, 1);

  // The interval since that close holds in the next scene too.
  engine->LoadScene("Boot");
  Step();
  Step();
  const int shows = sdk.counters().shows;
  InterstitialAdManager::Instance->ShowAd([&] { ++runs; });
  // Run at once inside the interval, without a new show: the surviving gate kept the time of the
  // last close.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(sdk.counters().shows, shows);
  // Only the start is compared, since the seconds left depend on the frames run since the close.
  EXPECT_TRUE(LoggedContaining("[AdMob] Reklam 'Cooldown' sürecinde. "));
}

}  // namespace
}  // namespace kestrova::testing
