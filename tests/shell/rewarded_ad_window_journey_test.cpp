// A rewarded ad watched in the app's real window: a signed-in user opens the profile, waits for
// the button, confirms the info popup, watches the stand-in's full-screen ad to its end and sees
// the reward popup and the countdown. Under a (virtual) X display, `kestrova` runs against the
// stand-in backend; the test clicks widgets at their positions on the window
// and types on the keyboard through the X server (xdotool), reads the screen from the app's own
// screenshots (F12), closes the window like a window manager does, and then checks the stored
// session. Skipped without a display or without xdotool.
//
// With KESTROVA_SCREENS_DIR set, the screens passed on the way are also copied there (that is
// how docs/screens is made).
#include "tests/shell/window_journey.h"

namespace kestrova::shell {
namespace {

using namespace journey;
namespace fs = std::filesystem;
namespace palette = scenekit::palette;

class AppWindowJourneyRewardedAd : public WindowJourney {};

TEST_F(AppWindowJourneyRewardedAd, SignedInUserWatchesARewardedAdOnTheProfile) {
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  SignIn();
  WaitForScreen("home-signed-in", [&](const Screen& s) { return s.Is(25, 125, palette::kPanel) && s.Is(270, 879, palette::kPanel); });
  const int64_t ticketsBefore = server->UserTickets("a3f19c07d2e84b6f5c1e9a20").value_or(-1);
  Click("MainScene", "Canvas/NavigationBar/ProfileButton");

  // The button is drawn faded until the token is confirmed and an ad is loaded.
  const UiRect button = RectOf("profileScene", "Canvas/RewardedAdCard/WatchAdButton");
  const UiRect status = RectOf("profileScene", "Canvas/RewardedAdCard/StatusText");
  WaitForScreen("rewarded-not-ready", [&](const Screen& s) {
    return s.Is(25, 445, palette::kButton) && !s.Is(button.x + 4, button.y + 4, palette::kAccent) &&
           s.InkOn(status, palette::kPanel) > 100;
  });
  WaitForScreen("rewarded-ready", [&](const Screen& s) { return s.Is(button.x + 4, button.y + 4, palette::kAccent); }, 20);

  // The first click opens the info popup; its OK starts the ad.
  Click("profileScene", "Canvas/RewardedAdCard/WatchAdButton");
  const UiRect infoOk = RectOf("profileScene", "Canvas/AdInfoPopup/Box/OkButton");
  WaitForScreen("rewarded-info", [&](const Screen& s) { return s.Is(infoOk.x + 4, infoOk.y + 4, palette::kAccent); });
  Click("profileScene", "Canvas/AdInfoPopup/Box/OkButton");
  Screen ad = WaitForScreen("rewarded-ad", [&](const Screen& s) { return s.Is(5, 5, Color::Rgb(8, 8, 12)); });
  EXPECT_GT(ad.InkOn({0, 530, 540, 50}, Color::Rgb(8, 8, 12)), 200) << "the countdown to the reward";

  // It runs to its end and closes by itself; then the reward popup opens.
  const UiRect rewardOk = RectOf("profileScene", "Canvas/AdRewardPopup/Box/OkButton");
  const UiRect rewardText = RectOf("profileScene", "Canvas/AdRewardPopup/Box/RewardText");
  WaitForScreen("rewarded-popup", [&](const Screen& s) {
    return s.Is(rewardOk.x + 4, rewardOk.y + 4, palette::kAccent) && s.InkOn(rewardText, palette::kPanel) > 200;
  }, 20);
  EXPECT_EQ(server->UserTickets("a3f19c07d2e84b6f5c1e9a20").value_or(-1), ticketsBefore + 2);

  // Closed, the card counts down with the button faded.
  Click("profileScene", "Canvas/AdRewardPopup/Box/OkButton");
  WaitForScreen("rewarded-countdown", [&](const Screen& s) {
    return !s.Is(rewardOk.x + 4, rewardOk.y + 4, palette::kAccent) && !s.Is(button.x + 4, button.y + 4, palette::kAccent) &&
           s.InkOn(status, palette::kPanel) > 100;
  });

  EXPECT_EQ(CloseApp(), 0);
  MemorySecretStore secrets;
  SqlitePrefStore stored((root / "data" / "prefs.sqlite").string(), secrets);
  EXPECT_EQ(stored.GetInt("ticket"), ticketsBefore + 2);
  EXPECT_EQ(stored.GetInt("AdInfoPopupShown"), 1);
  EXPECT_FALSE(stored.GetString("NextAdRewardTime").empty());
}

}  // namespace
}  // namespace kestrova::shell
