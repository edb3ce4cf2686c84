// The app in its real window, driven as a user would: under a (virtual) X display, `kestrova`
// runs against the stand-in backend; the test clicks widgets at their positions on the window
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

class AppWindowJourney : public WindowJourney {};

TEST_F(AppWindowJourney, NewUserOnboardsRegistersAndReachesHome) {
  const std::string email = "pencere" + std::to_string(::getpid()) + "@ornek.com";
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(windowW * 960, windowH * 540) << "a portrait window of the reference shape";

  WaitForScreen("boot", [&](const Screen& s) {
    return s.InkOn(RectOf("BootScene", "Canvas/Logo"), palette::kBackground) > 200 && s.Is(5, 5, palette::kBackground);
  });

  // Onboarding: three slides with Next, then the consent on the last one.
  WaitForScreen("onboarding", [&](const Screen& s) { return s.Is(175, 845, palette::kButton); });
  for (int i = 0; i < 3; ++i) Click("infoScene", "Canvas/NextButton");
  Screen consent = WaitForScreen("consent-unticked", [&](const Screen& s) {
    return !s.Is(175, 845, palette::kButton) && !s.Is(175, 845, palette::kAccent);  // Start, faded
  });
  Click("infoScene", "Canvas/WalletSlide/AgreePrivacyToggle/Box");
  Click("infoScene", "Canvas/WalletSlide/AgreeTermsToggle/Box");
  Screen agreed = WaitForScreen("consent", [&](const Screen& s) { return s.Is(175, 845, palette::kAccent); });
  UiRect box = RectOf("infoScene", "Canvas/WalletSlide/AgreePrivacyToggle/Box");
  EXPECT_EQ(consent.InkOn(box, Color::Rgb(250, 250, 255)), 0) << "no check before the tap";
  EXPECT_GT(agreed.InkOn(box, Color::Rgb(250, 250, 255)), 20) << "a check after it";
  Click("infoScene", "Canvas/StartButton");

  // The e-mail step: the input takes the click and the typing.
  UiRect input = RectOf("loginScene", "Canvas/EmailStep/EmailInput");
  WaitForScreen("login", [&](const Screen& s) {
    return s.Is(input.x + 3, input.y + 3, Color::Rgb(250, 250, 255)) && s.Is(125, 425, palette::kButton);
  });
  Click("loginScene", "Canvas/EmailStep/EmailInput");
  Type(email);
  WaitForScreen("login-typed", [&](const Screen& s) {
    return s.InkOn({input.x + 10, input.y + 8, input.w - 20, input.h - 16}, Color::Rgb(250, 250, 255)) > 150;
  });
  Click("loginScene", "Canvas/EmailStep/LoginButton");

  // A new address: the referral step, left empty, then the issued password.
  WaitForScreen("register-referral", [&](const Screen& s) { return s.Is(45, 425, palette::kPanel); });
  Click("loginScene", "Canvas/RefCodePanel/NextButton");
  UiRect issued = RectOf("loginScene", "Canvas/PasswordPanel/PasswordText");
  WaitForScreen("issued-password", [&](const Screen& s) {
    return s.Is(105, 465, palette::kAccent) && s.InkOn(issued, palette::kPanel) > 200;
  });
  Click("loginScene", "Canvas/PasswordPanel/OkButton");

  // Home, with the navigation bar; then the profile through the bar.
  WaitForScreen("home", [&](const Screen& s) {
    return s.Is(25, 125, palette::kPanel) && s.Is(270, 879, palette::kPanel) &&
           s.InkOn(RectOf("MainScene", "Canvas/Header/EmailText"), palette::kPanel) > 100;
  });
  Click("MainScene", "Canvas/NavigationBar/ProfileButton");
  WaitForScreen("profile", [&](const Screen& s) { return s.Is(25, 125, palette::kBackground) && s.Is(25, 445, palette::kButton); });

  EXPECT_EQ(CloseApp(), 0);
  std::ifstream logFile(root / "app.log");
  std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("preferences saved"), std::string::npos) << "closed through the same path as SIGINT";

  MemorySecretStore secrets;
  SqlitePrefStore stored((root / "data" / "prefs.sqlite").string(), secrets);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored.GetString("email"), email);
  EXPECT_FALSE(stored.GetString("lid").empty());
}

TEST_F(AppWindowJourney, ExistingUserSignsInWithAMaskedPassword) {
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  SignIn();
  WaitForScreen("home-signed-in", [&](const Screen& s) { return s.Is(25, 125, palette::kPanel) && s.Is(270, 879, palette::kPanel); });

  EXPECT_EQ(CloseApp(), 0);
  MemorySecretStore secrets;
  SqlitePrefStore stored((root / "data" / "prefs.sqlite").string(), secrets);
  EXPECT_EQ(stored.GetString("email"), "ayla@demo.kestrova.test");
  EXPECT_EQ(stored.GetString("lid"), "a3f19c07d2e84b6f5c1e9a20");
}

// Join rows on the first raffles of the demo seed, all users together.
int64_t JoinRows(backend::Server& server) {
  int64_t rows = 0;
  for (int64_t id = 1; id <= 20; ++id) rows += server.store().EntryRowCount(id);
  return rows;
}

TEST_F(AppWindowJourney, SignedInUserInspectsAndJoinsARaffleBehindTheAd) {
  const std::string ayla = "a3f19c07d2e84b6f5c1e9a20";
  const auto ticketsBefore = server->UserTickets(ayla);
  ASSERT_TRUE(ticketsBefore.has_value());
  // The nearly full demo raffle, filled: every open card left takes 20 tickets.
  for (int64_t id = 1; id <= 20; ++id)
    if (auto r = server->store().GetRaffle(id); r && r->max_entries > 0 && r->total_entries < r->max_entries) {
      auto mert = server->store().FindUserByEmail("mert@demo.kestrova.test");
      ASSERT_TRUE(mert.has_value());
      ASSERT_TRUE(server->store().AddEntry(id, mert->lid, r->max_entries - r->total_entries, 0, server->Now()));
    }
  const int64_t rowsBefore = JoinRows(*server);

  // An ad that stays until its close button is pressed.
  {
    std::ifstream in(root / "settings.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.insert(text.rfind('}'), ",  \"ads_show_seconds\": 0\n");
    std::ofstream(root / "settings.json") << text;
  }
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  SignIn();

  // The list: cards in a column; an open card has a Join button at its right end.
  const UiRect content = RectOf("MainScene", "Canvas/RaffleList/ListView");
  const float joinX = content.x + 442;
  float joinY = -1;
  WaitForScreen("raffles", [&](const Screen& s) {
    if (!s.Is(25, 125, palette::kPanel)) return false;
    for (float y = content.y; y < content.y + content.h; y += 2)
      if (s.Is(joinX, y, palette::kButton)) {
        joinY = y + 6;
        return true;
      }
    return false;
  });
  ASSERT_GE(joinY, 0) << "no open raffle on the first page";

  // Details of that card, then back.
  ClickAt(content.x + 335, joinY);
  const UiRect detailsBox = RectOf("MainScene", "Canvas/DetailsPopup/Box");
  WaitForScreen("raffle-details", [&](const Screen& s) {
    return s.Is(detailsBox.x + 4, detailsBox.y + 4, palette::kPanel) &&
           s.InkOn({detailsBox.x + 20, detailsBox.y + 16, 440, 40}, palette::kPanel) > 100;
  });
  Click("MainScene", "Canvas/DetailsPopup/Box/CloseBtn");

  // Join: the interstitial first, closed by its button; then the join popup.
  WaitForScreen("raffles-again", [&](const Screen& s) { return s.Is(joinX, joinY, palette::kButton); });
  ClickAt(joinX, joinY);
  WaitForScreen("interstitial", [&](const Screen& s) {
    return s.Is(5, 500, Color::Rgb(8, 8, 12)) && s.Is(410, 40, Color::Rgb(70, 96, 230));
  });
  ClickAt(460, 58);  // the ad's close button
  const UiRect joinBox = RectOf("MainScene", "Canvas/JoinPopup/Box");
  WaitForScreen("join-popup", [&](const Screen& s) { return s.Is(joinBox.x + 4, joinBox.y + 4, palette::kPanel); });
  // 20 tickets: whole entries, and the least any demo raffle asks for.
  Click("MainScene", "Canvas/JoinPopup/Box/Plus10Btn");
  Click("MainScene", "Canvas/JoinPopup/Box/Plus10Btn");
  Click("MainScene", "Canvas/JoinPopup/Box/ConfirmBtn");
  const UiRect successBox = RectOf("MainScene", "Canvas/SuccessPopup/Box");
  WaitForScreen("joined", [&](const Screen& s) {
    return s.Is(successBox.x + 4, successBox.y + 4, palette::kPanel) &&
           s.InkOn({successBox.x + 20, successBox.y + 24, 400, 150}, palette::kPanel) > 100;
  });
  Click("MainScene", "Canvas/SuccessPopup/Box/CloseBtn");

  EXPECT_EQ(CloseApp(), 0);
  EXPECT_EQ(JoinRows(*server), rowsBefore + 1) << "one join written";
  EXPECT_LE(server->UserTickets(ayla).value_or(-1), *ticketsBefore);
}

}  // namespace
}  // namespace kestrova::shell
