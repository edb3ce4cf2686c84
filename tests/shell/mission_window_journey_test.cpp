// The missions screen in the app's real window: a signed-in demo user opens it from the
// navigation bar, claims the completed mission and sees it checked and the tickets credited, then
// opens the referral list on the profile. Same way of driving the app as the other window
// journeys (xdotool clicks, the app's own F12 screenshots); skipped without a display or xdotool.
#include "tests/shell/window_journey.h"

namespace kestrova::shell {
namespace {

using namespace journey;
namespace fs = std::filesystem;
namespace palette = scenekit::palette;

constexpr const char* kAylaLid = "a3f19c07d2e84b6f5c1e9a20";

class AppWindowJourneyMissions : public WindowJourney {
 protected:
  // No ad is ever ready, so the claim goes through the gate at once.
  std::string MoreSettings() const override { return "  \"ads_fill_rate\": 0,\n"; }
  // A signed-in install that has closed the missions intro before.
  void PrepareData() override {
    MemorySecretStore secrets;
    SqlitePrefStore prefs((root / "data" / "prefs.sqlite").string(), secrets);
    ASSERT_TRUE(prefs.ok()) << prefs.error();
    prefs.SetString("email", "ayla@demo.kestrova.test");
    prefs.SetString("lid", kAylaLid);
    prefs.SetInt("dailyMissionPopupShown", 1);
  }
};

TEST_F(AppWindowJourneyMissions, TheUserClaimsACompletedMissionAndSeesTheReferrals) {
  const auto ticketsBefore = server->UserTickets(kAylaLid);
  ASSERT_TRUE(ticketsBefore.has_value());
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  WaitForScreen("home", [&](const Screen& s) { return s.Is(25, 125, palette::kPanel) && s.Is(270, 879, palette::kPanel); });

  // The first row is the demo's completed mission: its claim button is lit, its mark grey.
  Click("MainScene", "Canvas/NavigationBar/MissionsButton");
  const UiRect content = RectOf("missionScene", "Canvas/MissionList/ListArea/ListView");
  const float claimX = content.x + 376 + 6, claimY = content.y + 22 + 6;  // off the label
  const float markX = content.x + 17, markY = content.y + 19;
  WaitForScreen("missions", [&](const Screen& s) {
    return s.Is(claimX, claimY, palette::kButton) && s.Is(markX, markY, Color::Rgb(96, 104, 130));
  });

  ClickAt(claimX, claimY);
  WaitForScreen("mission-claimed", [&](const Screen& s) {
    return !s.Is(claimX, claimY, palette::kButton) && s.Is(markX, markY, Color::Rgb(72, 190, 120));
  });

  // The referral list on the profile, from the "My referrals" button.
  Click("missionScene", "Canvas/NavigationBar/ProfileButton");
  WaitForScreen("profile", [&](const Screen& s) { return s.Is(25, 445, palette::kButton); });
  Click("profileScene", "Canvas/MyRefsButton");
  const UiRect list = RectOf("profileScene", "Canvas/MyRefsPopup/ReferralList");
  WaitForScreen("referrals", [&](const Screen& s) {
    return s.Is(list.x + 4, list.y + 4, palette::kBackground) && s.InkOn({list.x, list.y, list.w, 76}, palette::kBackground) > 300;
  });

  EXPECT_EQ(CloseApp(), 0);
  EXPECT_EQ(server->UserTickets(kAylaLid), *ticketsBefore + 2) << "the Watch 3 Ads prize, credited once";
}

}  // namespace
}  // namespace kestrova::shell
