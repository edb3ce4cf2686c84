// A signed-in user opens the profile, watches a rewarded ad to the end against the stand-in
// backend, sees the reward popup and the higher ticket count, and waits out the countdown.
#include <gtest/gtest.h>

#include <string>

#include "backend/server.h"
#include "platform/standins/ads_sdk.h"
#include "tests/journeys/backend_journey.h"

namespace kestrova::testing {
namespace {

// The demo account with 5 tickets.
constexpr const char* kEmail = "zeynep@demo.kestrova.test";
constexpr const char* kLid = "e91d4a6c3b7f20858d1e6c5a";

StandinAdsSettings JourneyAds() {
  StandinAdsSettings s;
  s.initLatency = 0.2;
  s.loadLatency = 0.5;
  s.showSeconds = 0;  // the user closes the ad
  s.rewardSeconds = 3;
  s.seed = 13;
  return s;
}

class RewardedAdJourney : public BackendJourney {
 protected:
  RewardedAdJourney() : ads(JourneyAds()) {
    SetAdsSdk(&ads);
    backend::ServerOptions o;
    // The server's clock is the phone's, so that the signed timestamps fall in its window.
    o.clock = [this] { return clock.UtcMicros() / 1000000; };
    o.seed_path = DemoSeed();
    StartBackend(o);
    prefs().SetString("email", kEmail);
    prefs().SetString("lid", kLid);
  }
  ~RewardedAdJourney() override {
    engine.reset();
    SetAdsSdk(nullptr);
  }

  std::string Status() const { return TextOf("Canvas/RewardedAdCard/StatusText"); }

  StandinAdsSdk ads;
};

TEST_F(RewardedAdJourney, WatchAnAdSeeTheRewardAndTheCountdown) {
  LoadScene("BootScene");
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press("Canvas/NavigationBar/ProfileButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "profileScene"; }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/ProfileCard/TicketText"), "5");
  EXPECT_EQ(Status(), "Ad Not Ready");

  // The first check asks for a challenge; the next one, 5 s later, is valid.
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }));
  EXPECT_FALSE(prefs().GetString("ad_challenge_token").empty());

  ASSERT_TRUE(Press("Canvas/RewardedAdCard/WatchAdButton"));
  ASSERT_TRUE(Shown("Canvas/AdInfoPopup"));
  ASSERT_TRUE(Press("Canvas/AdInfoPopup/Box/OkButton"));
  Step();
  ASSERT_TRUE(Shown("InterstitialAdOverlay"));
  Advance(3.5);
  EXPECT_EQ(TextOf("InterstitialAdOverlay/RewardCountdown"), "Reward earned");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(backend->UserTickets(kLid), 7) << "the server granted the reward";
  EXPECT_FALSE(Shown("Canvas/AdRewardPopup")) << "not while the ad is on screen";

  ASSERT_TRUE(Press("InterstitialAdOverlay/CloseButton"));
  Advance(0.2);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Shown("Canvas/AdRewardPopup"));
  EXPECT_EQ(TextOf("Canvas/AdRewardPopup/Box/RewardText"), "2 tickets\n0.0050 USDT");
  EXPECT_EQ(TextOf("Canvas/ProfileCard/TicketText"), "7");
  EXPECT_EQ(TextOf("Canvas/ProfileCard/BalanceText"), "0.1285");
  EXPECT_EQ(prefs().GetInt("ticket"), 7);

  // The countdown runs from the earned reward, and a new ad is ready when it is over.
  Advance(1);
  EXPECT_EQ(Status().substr(0, 4), "00:2") << Status();
  EXPECT_FALSE(Get<Button>("Canvas/RewardedAdCard/WatchAdButton")->interactable);
  ASSERT_TRUE(Press("Canvas/AdRewardPopup/Box/OkButton"));
  EXPECT_FALSE(Shown("Canvas/AdRewardPopup"));
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }, 30));

  // The second ad is signed with the challenge fetched after the first grant.
  ASSERT_TRUE(Press("Canvas/RewardedAdCard/WatchAdButton"));
  Step();
  Advance(3.5);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(backend->UserTickets(kLid), 9);
}

}  // namespace
}  // namespace kestrova::testing
