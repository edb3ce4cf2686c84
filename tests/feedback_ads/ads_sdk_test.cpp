#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/standins/ads_sdk.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

TEST(StandinAdsSettingsTest, ReadsItsKeysAndKeepsDefaultsForBadValues) {
  // Expected defaults are read from a fresh object, so the table stays right if a default changes.
  StandinAdsSettings d;
  // Bad values are treated in two ways. Text that is not wholly a number, such as "lots", "" or
  // "5s", leaves the default. A number outside its range is pulled to the nearest bound: a fill
  // rate of 7 becomes 1, and a latency of -4 becomes 0. A seed of "-1" gives 0, the same as no
  // seed.
  struct Case {
    std::map<std::string, std::string> extra;
    double fill, latency, show, failRate;
    uint32_t seed;
  } cases[] = {
      {{}, d.fillRate, d.loadLatency, d.showSeconds, d.showFailRate, 0},
      {{{"ads_fill_rate", "0.25"}, {"ads_load_latency", "3"}, {"ads_show_seconds", "0"}, {"ads_show_fail_rate", "1"},
        {"ads_seed", "42"}},
       0.25, 3, 0, 1, 42},
      {{{"ads_fill_rate", "lots"}, {"ads_load_latency", ""}, {"ads_show_seconds", "5s"}, {"ads_seed", "-1"}},
       d.fillRate, d.loadLatency, d.showSeconds, d.showFailRate, 0},
      {{{"ads_fill_rate", "7"}, {"ads_show_fail_rate", "-2"}, {"ads_load_latency", "-4"}}, 1, 0, d.showSeconds, 0, 0},
  };
  for (const Case& c : cases) {
    StandinAdsSettings s = StandinAdsSettings::FromExtra(c.extra);
    EXPECT_DOUBLE_EQ(s.fillRate, c.fill);
    EXPECT_DOUBLE_EQ(s.loadLatency, c.latency);
    EXPECT_DOUBLE_EQ(s.showSeconds, c.show);
    EXPECT_DOUBLE_EQ(s.showFailRate, c.failRate);
    EXPECT_EQ(s.seed, c.seed);
  }
}

class AdsSdkTest : public AppFixture {
 protected:
  // The fill rate and the show failure rate keep their defaults; a test that needs others changes
  // them through the SDK's settings(). The seed is fixed so that runs do not differ.
  StandinAdsSettings Settings(double initLatency, double loadLatency, double showSeconds) {
    StandinAdsSettings s;
    s.initLatency = initLatency;
    s.loadLatency = loadLatency;
    s.showSeconds = showSeconds;
    s.seed = 3;
    return s;
  }
  // Runs frames until the ad arrives, for 600 at most. A load that answers without an ad leaves
  // the pointer null, so the loop runs to its limit and the caller gets null.
  std::shared_ptr<InterstitialAd> LoadOne(StandinAdsSdk& sdk) {
    std::shared_ptr<InterstitialAd> ad;
    sdk.LoadInterstitial("unit", {}, [&](std::shared_ptr<InterstitialAd> a, const AdError*) { ad = a; });
    for (int i = 0; i < 600 && !ad; ++i) Step();
    return ad;
  }
};

TEST_F(AdsSdkTest, ALoadBeforeInitialisationIsServedAfterItOnTheMainLoop) {
  // Either kind of load: its result as (ad unit, ready) once it has come.
  struct Kind {
    const char* what;
    // Hands either kind of ad over as its base type, so one test body serves both. The pointer is
    // null when the load brought no ad.
    std::function<void(StandinAdsSdk&, std::function<void(const FullScreenAd*, const AdError*)>)> load;
  } kinds[] = {
      {"interstitial",
       [](StandinAdsSdk& sdk, auto done) {
         // The callback keeps its own copy of done, because the answer comes after this lambda has
         // returned.
         sdk.LoadInterstitial("unit-1", {}, [done](std::shared_ptr<InterstitialAd> a, const AdError* e) { done(a.get(), e); });
       }},
      {"rewarded",
       [](StandinAdsSdk& sdk, auto done) {
         sdk.LoadRewarded("unit-1", {}, [done](std::shared_ptr<RewardedAd> a, const AdError* e) { done(a.get(), e); });
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    StandinAdsSdk sdk(Settings(/*init=*/2, /*load=*/1, 5));
    bool initialised = false;
    // errored starts as true, so the later check passes only if the callback ran and was given no
    // error.
    bool called = false, ready = false, errored = true;
    std::string unit;
    // The load is asked for before Initialize, so the SDK has to hold it until initialisation is
    // over.
    kind.load(sdk, [&](const FullScreenAd* ad, const AdError* e) {
      called = true;
      errored = e != nullptr;
      if (ad) {
        ready = ad->CanShowAd();
        unit = ad->adUnitId();
      }
    });
    sdk.Initialize([&] { initialised = true; });
    EXPECT_FALSE(called) << "never inside the call";
    Advance(1.9);
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(called);
    // Now at 2.1 s, past the initialisation time of 2. A load latency of 1 s counted from the
    // request would have ended at 1 s; counted from initialisation it ends at 3.
    Advance(0.2);
    EXPECT_TRUE(initialised);
    EXPECT_FALSE(called) << "the load latency counts from the end of initialisation";
    // Now at 3.1 s, just past the end of the load.
    Advance(1);
    ASSERT_TRUE(called);
    EXPECT_FALSE(errored);
    EXPECT_TRUE(ready);
    EXPECT_EQ(unit, "unit-1");

    // A later Initialize completes on the next poll.
    bool again = false;
    sdk.Initialize([&] { again = true; });
    EXPECT_FALSE(again);
    // One frame is enough: the initialisation latency of 2 s is not waited for again.
    Step();
    EXPECT_TRUE(again);
  }
}

// Calling an empty std::function throws, so the SDK has to check for one both when a pending
// initialisation ends and when it answers a later call.
TEST_F(AdsSdkTest, InitialiseWithoutACallbackIsHarmless) {
  StandinAdsSdk sdk(Settings(/*init=*/0.5, 0.1, 1));
  sdk.Initialize(nullptr);  // while it is pending
  Advance(1);
  EXPECT_TRUE(sdk.initialized());
  sdk.Initialize(nullptr);  // after it is done: would be called on the next poll
  Advance(1);
  // A load that still succeeds shows that the empty callbacks left the SDK working.
  EXPECT_NE(LoadOne(sdk), nullptr);
}

TEST_F(AdsSdkTest, AShownAdIsAFullScreenTreeThatItsCloseButtonEnds) {
  StandinAdsSdk sdk(Settings(0, 0.2, /*until closed=*/0));
  auto ad = LoadOne(sdk);
  ASSERT_NE(ad, nullptr);
  int opened = 0, closed = 0, failed = 0;
  ad->OnAdFullScreenContentOpened.AddListener([&] { ++opened; });
  ad->OnAdFullScreenContentClosed.AddListener([&] { ++closed; });
  ad->OnAdFullScreenContentFailed.AddListener([&](const AdError&) { ++failed; });
  ad->Show();
  // The ad is used up inside Show itself, one frame before the opened event, so a second call in
  // the same frame can already see that.
  EXPECT_FALSE(ad->CanShowAd());
  EXPECT_EQ(opened, 0);
  Step();
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(Shown("InterstitialAdOverlay"));
  EXPECT_EQ(TextOf("InterstitialAdOverlay/Title"), "Ad");
  EXPECT_EQ(TextOf("InterstitialAdOverlay/Subtitle"), "Test interstitial");

  // It stays across a scene change and until the user closes it.
  engine->RegisterScene("Other", [](Engine&) {});
  engine->LoadScene("Other");
  // With a show length of 0 no timer ends the ad, so 30 s pass without a close.
  Advance(30);
  EXPECT_TRUE(Shown("InterstitialAdOverlay"));
  EXPECT_EQ(closed, 0);
  // Fatal if the button cannot be pressed, since the checks below depend on the close.
  ASSERT_TRUE(Press("InterstitialAdOverlay/CloseButton"));
  EXPECT_EQ(closed, 0) << "delivered on the next poll, not inside the press";
  Step();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(Shown("InterstitialAdOverlay"));
  EXPECT_EQ(failed, 0);

  // A second show of the same ad fails; it never closes twice.
  ad->Show();
  Step();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(closed, 1);
}

TEST_F(AdsSdkTest, FillRateShowLengthAndFailuresFollowTheSettings) {
  StandinAdsSdk sdk(Settings(0, 0.1, 3));
  // settings() gives access to the live values, so a change made after construction applies to the
  // next load.
  sdk.settings().fillRate = 0;
  AdError seen;
  // Starts as true, so the check below fails if the callback never came.
  bool filled = true;
  sdk.LoadInterstitial("u", {}, [&](std::shared_ptr<InterstitialAd> a, const AdError* e) {
    filled = a != nullptr;
    // Copied out, so the text can be checked after the callback has returned.
    if (e) seen = *e;
  });
  Advance(0.5);
  EXPECT_FALSE(filled);
  EXPECT_EQ(seen.ToString(), "Code: 3, Domain: kestrova.ads.standin, Message: No fill.");

  sdk.settings().fillRate = 1;
  auto ad = LoadOne(sdk);
  ASSERT_NE(ad, nullptr);
  int closed = 0;
  ad->OnAdFullScreenContentClosed.AddListener([&] { ++closed; });
  ad->Show();
  Advance(2.9);
  EXPECT_EQ(closed, 0);
  // Now at 3.2 s for a show length of 3. The slack covers the frames between Show and the opening.
  Advance(0.3);
  EXPECT_EQ(closed, 1) << "closed by itself after the show length";

  // One scripted outcome, used by the next show. That show fails without touching the failure
  // rate.
  sdk.ScriptShows({false});
  auto other = LoadOne(sdk);
  int failed = 0, otherClosed = 0;
  other->OnAdFullScreenContentFailed.AddListener([&](const AdError&) { ++failed; });
  other->OnAdFullScreenContentClosed.AddListener([&] { ++otherClosed; });
  other->Show();
  Advance(5);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(otherClosed, 0);
  EXPECT_FALSE(Shown("InterstitialAdOverlay"));

  // A failure rate of 1 fails every show.
  sdk.settings().showFailRate = 1;
  for (int i = 0; i < 3; ++i) {
    auto next = LoadOne(sdk);
    ASSERT_NE(next, nullptr);
    // Each ad has its own listeners, so every newly loaded one needs this again.
    next->OnAdFullScreenContentFailed.AddListener([&](const AdError&) { ++failed; });
    next->Show();
    Advance(5);
  }
  // One scripted failure and three from the rate. Failed shows are left out of the shows counter,
  // which stays at 1 for the ad that did open.
  EXPECT_EQ(failed, 4);
  EXPECT_EQ(sdk.counters().shows, 1);
}

TEST_F(AdsSdkTest, ARewardedAdRewardsBeforeItCloses) {
  StandinAdsSdk sdk(Settings(0, 0.1, 1));
  std::shared_ptr<RewardedAd> ad;
  sdk.LoadRewarded("r", {}, [&](std::shared_ptr<RewardedAd> a, const AdError*) { ad = a; });
  // Written out here because LoadOne loads interstitials only.
  for (int i = 0; i < 60 && !ad; ++i) Step();
  ASSERT_NE(ad, nullptr);
  // Both callbacks append to the same list, which is how the order of reward and close is seen.
  std::vector<std::string> order;
  ad->OnAdFullScreenContentClosed.AddListener([&] { order.push_back("closed"); });
  ad->Show([&](const AdReward& r) { order.push_back("reward " + r.type); });
  Step();
  EXPECT_EQ(TextOf("InterstitialAdOverlay/Subtitle"), "Test rewarded ad");
  // Outlasts the show length of 1 s, so the ad ends by itself.
  Advance(2);
  EXPECT_EQ(order, (std::vector<std::string>{"reward Reward", "closed"}));
}

TEST_F(AdsSdkTest, ADestroyedAdReportsNothingMore) {
  StandinAdsSdk sdk(Settings(0, 0.1, 1));
  auto ad = LoadOne(sdk);
  ASSERT_NE(ad, nullptr);
  int events = 0;
  ad->OnAdFullScreenContentOpened.AddListener([&] { ++events; });
  ad->OnAdFullScreenContentClosed.AddListener([&] { ++events; });
  ad->Show();
  // Destroyed in the frame of the Show, while the opened event is still waiting. That event has to
  // be dropped too, not just the close.
  ad->Destroy();
  // Longer than the show length of 1 s, so a timer left running would have reported the close by
  // now.
  Advance(3);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(ad->CanShowAd());
  EXPECT_FALSE(sdk.isShowing());
  EXPECT_FALSE(Shown("InterstitialAdOverlay"));
}

// Every part of the overlay lies inside `screen`, and the overlay itself is the whole of it.
void ExpectCoversScreen(const GameObject& root, const UiRect& screen) {
  UiRect r = WorldRect(root);
  EXPECT_EQ(r.x, screen.x);
  EXPECT_EQ(r.y, screen.y);
  EXPECT_EQ(r.w, screen.w);
  EXPECT_EQ(r.h, screen.h);
  // A std::function because the lambda calls itself to reach children at every depth. A plain auto
  // lambda could not name itself in its own body.
  std::function<void(const GameObject&)> inside = [&](const GameObject& o) {
    for (const GameObject* c : o.children()) {
      UiRect cr = WorldRect(*c);
      EXPECT_GE(cr.x, screen.x) << c->name();
      EXPECT_GE(cr.y, screen.y) << c->name();
      EXPECT_LE(cr.x + cr.w, screen.x + screen.w) << c->name();
      EXPECT_LE(cr.y + cr.h, screen.y + screen.h) << c->name();
      inside(*c);
    }
  };
  inside(root);
}

TEST_F(AdsSdkTest, TheOverlayCoversTheWholeScreenOfTheCurrentOrientation) {
  const UiRect portrait{0, 0, 540, 960}, landscape{0, 0, 960, 540};
  struct Case {
    const char* what;
    ScreenOrientation orientation;
    bool rewarded;
    UiRect screen;
  } cases[] = {
      {"portrait interstitial", ScreenOrientation::Portrait, false, portrait},
      {"portrait rewarded", ScreenOrientation::Portrait, true, portrait},
      {"landscape-left interstitial", ScreenOrientation::LandscapeLeft, false, landscape},
      {"landscape-right rewarded", ScreenOrientation::LandscapeRight, true, landscape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->set_orientation(c.orientation);
    StandinAdsSdk sdk(Settings(0, 0.1, /*until closed=*/0));
    // Holds the shown ad through its base type until the end of the case, whichever kind was
    // loaded.
    std::shared_ptr<FullScreenAd> ad;
    if (c.rewarded) {
      std::shared_ptr<RewardedAd> r;
      sdk.LoadRewarded("r", {}, [&](std::shared_ptr<RewardedAd> a, const AdError*) { r = a; });
      for (int i = 0; i < 60 && !r; ++i) Step();
      ASSERT_NE(r, nullptr);
      r->Show([](const AdReward&) {});
      ad = r;
    } else {
      auto i = LoadOne(sdk);
      ASSERT_NE(i, nullptr);
      i->Show();
      ad = i;
    }
    Step();
    GameObject* overlay = Object("InterstitialAdOverlay");
    ASSERT_NE(overlay, nullptr);
    ExpectCoversScreen(*overlay, c.screen);
    UiRect close = WorldRect(*Object("InterstitialAdOverlay/CloseButton"));
    // Here y grows downwards, so a small y is near the top. In portrait the button must start
    // right of 270 and above 240; in landscape the limits are 480 and 135.
    EXPECT_GT(close.x, c.screen.w / 2) << "the Close button sits at the top right";
    EXPECT_LT(close.y, c.screen.h / 4);
    // The texts stack without touching one another, each as wide as it needs.
    std::vector<std::string> lines = {"Title", "Subtitle"};
    // A rewarded ad has two more lines under the same title and subtitle.
    if (c.rewarded) lines.insert(lines.end(), {"RewardCountdown", "RewardHint"});
    // Bottom edge of the line before. It starts at the top of the screen, so the first line is
    // checked against that edge.
    float below = 0;
    for (const std::string& name : lines) {
      GameObject* line = overlay->FindChild(name);
      ASSERT_NE(line, nullptr) << name;
      UiRect r = WorldRect(*line);
      // The width may fall short of the screen by 40 at most: 500 in portrait, 920 in landscape.
      EXPECT_GE(r.w, c.screen.w - 40) << name;
      EXPECT_GT(r.h, 0) << name;
      EXPECT_GE(r.y, below) << name << " overlaps the line above it";
      below = r.y + r.h;
    }
    // The ad has no timer, so it is closed by hand. The frame after it lets the overlay go before
    // the next case looks one up by the same name.
    ASSERT_TRUE(sdk.CloseShownAd());
    Step();
  }
}

TEST_F(AdsSdkTest, AnOverlayOnScreenFollowsTheScreenWhenItTurns) {
  engine->set_orientation(ScreenOrientation::LandscapeLeft);
  StandinAdsSdk sdk(Settings(0, 0.1, /*until closed=*/0));
  std::shared_ptr<RewardedAd> ad;
  sdk.LoadRewarded("r", {}, [&](std::shared_ptr<RewardedAd> a, const AdError*) { ad = a; });
  for (int i = 0; i < 60 && !ad; ++i) Step();
  ASSERT_NE(ad, nullptr);
  ad->Show([](const AdReward&) {});
  Step();
  ASSERT_NE(Object("InterstitialAdOverlay"), nullptr);
  ExpectCoversScreen(*Object("InterstitialAdOverlay"), {0, 0, 960, 540});

  // A scene that turns the screen back to portrait while the ad is up.
  engine->set_orientation(ScreenOrientation::Portrait);
  // The layout follows on the next frame, without a new Show.
  Step();
  ExpectCoversScreen(*Object("InterstitialAdOverlay"), {0, 0, 540, 960});
  // A screen that turns by itself keeps the last layout.
  engine->set_orientation(ScreenOrientation::AutoRotation);
  Step();
  // Automatic rotation names no single shape, so the portrait rectangle of the step before still
  // holds.
  ExpectCoversScreen(*Object("InterstitialAdOverlay"), {0, 0, 540, 960});
}

TEST_F(AdsSdkTest, AnSdkThatOutlivesItsEngineStartsCleanInTheNextOne) {
  StandinAdsSdk sdk(Settings(0, 0.1, /*until closed=*/0));
  auto ad = LoadOne(sdk);
  ASSERT_NE(ad, nullptr);
  ad->Show();
  // Left unanswered on purpose when the engine is replaced; its callback fails the test if it ever
  // runs.
  sdk.LoadInterstitial("pending", {}, [](std::shared_ptr<InterstitialAd>, const AdError*) { FAIL() << "a dead load"; });
  Step();
  ASSERT_TRUE(sdk.isShowing());

  // The new engine is built before the assignment destroys the old one, so for a moment both
  // exist.
  engine = std::make_unique<Engine>(clock);
  // The dead load has the same latency and was asked for earlier. Waiting for this one therefore
  // also passes the time at which the dead one would have answered.
  auto next = LoadOne(sdk);
  ASSERT_NE(next, nullptr);
  // The first ad was up when its engine went away. That state must not carry over, or the next
  // Show would be refused.
  EXPECT_FALSE(sdk.isShowing());
  int opened = 0;
  next->OnAdFullScreenContentOpened.AddListener([&] { ++opened; });
  next->Show();
  Step();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(Shown("InterstitialAdOverlay"));
}

}  // namespace
}  // namespace kestrova::testing
