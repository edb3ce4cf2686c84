#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/standins/ads_sdk.h"
#include "platform/standins/rewarded_ad_view.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

class RewardedStandinTest : public AppFixture {
 protected:
  std::shared_ptr<RewardedAd> Load(StandinAdsSdk& sdk) {
    std::shared_ptr<RewardedAd> ad;
    sdk.LoadRewarded("r", {}, [&](std::shared_ptr<RewardedAd> a, const AdError*) { ad = a; });
    // Steps until the load callback delivers an ad, but at most 120 times, so a load that fails
    // yields null instead of hanging the test.
    for (int i = 0; i < 120 && !ad; ++i) Step();
    return ad;
  }
  // Shows the ad and records "reward" and "closed" as they come.
  void Show(const std::shared_ptr<RewardedAd>& ad, std::vector<std::string>& events) {
    // The callbacks hold the list by reference, so it must live as long as the ad can still
    // report. The listener is added before the show, so no close is missed.
    ad->OnAdFullScreenContentClosed.AddListener([&events] { events.push_back("closed"); });
    ad->Show([&events](const AdReward&) { events.push_back("reward"); });
    Step();
  }
  // A show length of 0 means that the ad stays open until its Close button is pressed.
  static StandinAdsSettings Settings(double showSeconds, double rewardSeconds) {
    StandinAdsSettings s;
    s.initLatency = 0;
    s.loadLatency = 0.1;
    s.showSeconds = showSeconds;
    s.rewardSeconds = rewardSeconds;
    // A fixed seed keeps the runs repeatable.
    s.seed = 9;
    return s;
  }
};

TEST_F(RewardedStandinTest, ACloseEarnsTheRewardOnlyOnceTheCountdownHasRunOut) {
  struct Case {
    const char* what;
    double closeAfter;  // seconds after the ad opened
    std::vector<std::string> events;
  } cases[] = {
      {"closed during the countdown", 2, {"closed"}},
      {"closed after it", 4.5, {"reward", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandinAdsSdk sdk(Settings(/*until closed=*/0, 4));
    auto ad = Load(sdk);
    ASSERT_NE(ad, nullptr);
    std::vector<std::string> events;
    Show(ad, events);
    EXPECT_EQ(TextOf("InterstitialAdOverlay/RewardCountdown"), "Reward in 4 s");
    Advance(c.closeAfter);
    ASSERT_TRUE(sdk.isShowing()) << "it waits for its Close button";
    ASSERT_TRUE(Press("InterstitialAdOverlay/CloseButton"));
    Advance(0.5);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(sdk.counters().rewardsEarned, c.events.size() == 2 ? 1 : 0);
  }
}

TEST_F(RewardedStandinTest, TheCountdownIsShownAndAnAdThatClosesItselfWaitsForIt) {
  StandinAdsSdk sdk(Settings(/*show=*/2, /*reward=*/5));
  auto ad = Load(sdk);
  ASSERT_NE(ad, nullptr);
  std::vector<std::string> events;
  Show(ad, events);
  Advance(1.5);
  // 1.5 s of 5 have passed, and the 3.5 s left are rounded up to 4.
  EXPECT_EQ(TextOf("InterstitialAdOverlay/RewardCountdown"), "Reward in 4 s");
  Advance(2);
  // Now 3.5 s in, past the 2 s show length but short of the 5 s countdown; the next advance
  // reaches 5.5 s.
  EXPECT_TRUE(sdk.isShowing()) << "a show length shorter than the countdown is stretched to it";
  EXPECT_TRUE(events.empty());
  Advance(2);
  EXPECT_EQ(events, (std::vector<std::string>{"reward", "closed"}));
}

TEST_F(RewardedStandinTest, AScriptedViewerGivesUpHalfwayAndEarnsNothing) {
  StandinAdsSdk sdk(Settings(/*show=*/10, /*reward=*/4));
  // Each view uses up one entry: the first viewer leaves at 2 s, half of the 4 s countdown, and
  // the second stays to the end.
  sdk.ScriptRewardedViews({false, true});
  for (const std::vector<std::string>& expected :
       {std::vector<std::string>{"closed"}, std::vector<std::string>{"reward", "closed"}}) {
    auto ad = Load(sdk);
    ASSERT_NE(ad, nullptr);
    std::vector<std::string> events;
    Show(ad, events);
    Advance(2.5);
    if (expected.size() == 1) { EXPECT_FALSE(sdk.isShowing()) << "closed at half the countdown"; }
    Advance(10);
    EXPECT_EQ(events, expected);
  }
}

// Rounding up means that 0.01 s still reads as 1 s, so the text does not show 0 before the reward
// is earned.
TEST(RewardCountdownText, CountsWholeSecondsUp) {
  EXPECT_EQ(RewardCountdownText(5, false), "Reward in 5 s");
  EXPECT_EQ(RewardCountdownText(4.2, false), "Reward in 5 s");
  EXPECT_EQ(RewardCountdownText(0.01, false), "Reward in 1 s");
  EXPECT_EQ(RewardCountdownText(0, true), "Reward earned");
}

}  // namespace
}  // namespace kestrova::testing
