// A signed-in user opens the profile, watches a rewarded ad to the end against the stand-in
// backend, sees the reward popup and the higher ticket count, and waits out the countdown; the
// same user earns on a second phone, after a fresh install, and on a phone whose challenge ran out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backend/server.h"
#include "platform/linux/prefs_sqlite.h"
#include "platform/linux/secret_memory.h"
#include "platform/standins/ads_sdk.h"
#include "scenes/Scenes.h"
#include "tests/journeys/backend_journey.h"
#include "tests/support/fake_device.h"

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

// A phone of its own: a data folder (inside the fixture's, which goes at the end) with its own
// preference store, and its own device id.
struct Phone {
  Phone(const std::string& parent, std::string id)
      : deviceId(std::move(id)), folder(parent + "/" + deviceId), store(Prepared(folder), secrets) {}
  static std::string Prepared(const std::string& folder) {
    std::filesystem::create_directories(folder);
    return SqlitePrefStore::PathInFolder(folder);
  }
  // Signed in as the user, as the sign-in leaves the store (the profile brings the rest).
  void SignIn() {
    store.SetString("email", kEmail);
    store.SetString("lid", kLid);
    store.Save();
  }
  std::string deviceId, folder;
  MemorySecretStore secrets;
  SqlitePrefStore store;
};

class RewardedAdOnPhones : public RewardedAdJourney {
 protected:
  ~RewardedAdOnPhones() override {
    engine.reset();
    Platform().prefs = &prefs();
  }

  // A new run of the app on `phone`, from boot to the profile screen.
  void OpenProfileOn(Phone& phone) {
    engine.reset();
    Platform().prefs = &phone.store;
    device->SetDeviceUniqueIdentifier(phone.deviceId);
    device->SetDataFolder(phone.folder);
    engine = std::make_unique<Engine>(clock, Platform().http);
    scenes::RegisterScenes(*engine);
    engine->LoadScene("BootScene");
    engine->FlushSceneLoad();
    Step(0);
    ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Press("Canvas/NavigationBar/ProfileButton"));
    ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "profileScene"; }));
    ASSERT_TRUE(Settle());
  }

  // Waits for "Watch Ad", watches one ad to its reward, closes it and waits for the server.
  void WatchOneAd() {
    ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }, 30)) << Status();
    ASSERT_TRUE(Press("Canvas/RewardedAdCard/WatchAdButton"));
    if (Shown("Canvas/AdInfoPopup")) {
      ASSERT_TRUE(Press("Canvas/AdInfoPopup/Box/OkButton"));
    }
    Step();
    ASSERT_TRUE(Shown("InterstitialAdOverlay"));
    Advance(3.5);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Press("InterstitialAdOverlay/CloseButton"));
    Advance(0.2);
    ASSERT_TRUE(Settle());
  }

  // The popup of a granted reward, closed by its button.
  bool RewardPopupShownAndClosed() {
    if (!Shown("Canvas/AdRewardPopup")) return false;
    return Press("Canvas/AdRewardPopup/Box/OkButton");
  }

  int64_t Tickets() const { return backend->UserTickets(kLid).value_or(-1); }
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

TEST_F(RewardedAdOnPhones, OneUserEarnsOnTwoPhonesAfterAFreshInstallAndWhenAChallengeRanOut) {
  Phone first(dataDir, "phone-one-0001"), second(dataDir, "phone-two-0002");

  // The first phone's check finds no challenge of the user and fetches one.
  first.SignIn();
  OpenProfileOn(first);
  WatchOneAd();
  EXPECT_EQ(Tickets(), 7);
  EXPECT_TRUE(RewardPopupShownAndClosed());
  Advance(21);  // its next challenge comes 20 s after the grant and stays unused
  ASSERT_TRUE(Settle());
  ASSERT_FALSE(first.store.GetString("ad_challenge_token").empty());

  // The second phone is told "valid" through the first phone's challenge and holds none itself.
  second.SignIn();
  OpenProfileOn(second);
  ASSERT_TRUE(RunUntil([&] { return Status() == "Watch Ad"; }, 30)) << Status();
  EXPECT_TRUE(second.store.GetString("ad_challenge_token").empty());
  WatchOneAd();
  EXPECT_EQ(Tickets(), 9) << "the second phone earns its first ad";
  EXPECT_TRUE(RewardPopupShownAndClosed());
  EXPECT_EQ(TextOf("Canvas/ProfileCard/TicketText"), "9");

  // The second phone again, freshly installed.
  Advance(21);
  ASSERT_TRUE(Settle());
  second.store.DeleteAll();
  second.SignIn();
  OpenProfileOn(second);
  WatchOneAd();
  EXPECT_EQ(Tickets(), 11) << "a fresh install earns its first ad";
  EXPECT_TRUE(RewardPopupShownAndClosed());
  Advance(21);
  ASSERT_TRUE(Settle());

  // A day after the first phone's challenge was issued it has run out, while the second phone's,
  // issued later, has not: the first phone is told "valid", its reward is refused for the
  // challenge, and its next ad earns.
  const int64_t expiredAt = std::stoll(first.store.GetString("ad_challenge_expiry", "0"));
  ASSERT_GT(std::stoll(second.store.GetString("ad_challenge_expiry", "0")), expiredAt + 5);
  clock.ShiftUtc((expiredAt + 1 - clock.UtcMicros() / 1000000) * 1000000);
  OpenProfileOn(first);
  WatchOneAd();
  EXPECT_EQ(Tickets(), 11);
  EXPECT_FALSE(Shown("Canvas/AdRewardPopup"));
  WatchOneAd();
  EXPECT_EQ(Tickets(), 13) << "the next ad carries a fresh challenge";
  EXPECT_TRUE(RewardPopupShownAndClosed());
}

}  // namespace
}  // namespace kestrova::testing
