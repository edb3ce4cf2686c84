// The periodic raffles in the app's real window: a signed-in user opens the periodic panel from
// home, joins the daily raffle with the stepper and the confirmation, follows it on the tickets
// scene, the draw ends it, and the winners scene and its panel and the tickets scene show the
// outcome. Under a (virtual) X display, `kestrova` runs against the stand-in backend; the test
// clicks widgets at their positions on the window (xdotool) and reads the screen from the app's
// own screenshots (F12). Skipped without a display or without xdotool.
//
// With KESTROVA_SCREENS_DIR set, the screens passed on the way are also copied there.
#include "tests/shell/window_journey.h"

namespace kestrova::shell {
namespace {

using namespace journey;
namespace fs = std::filesystem;
namespace palette = scenekit::palette;

class AppWindowJourneyPeriodic : public WindowJourney {};

TEST_F(AppWindowJourneyPeriodic, SignedInUserJoinsTheDailyRaffleAndSeesTheDraw) {
  const std::string ayla = "a3f19c07d2e84b6f5c1e9a20";
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  SignIn();
  WaitForScreen("home-periodic-button", [&](const Screen& s) {
    UiRect b = RectOf("MainScene", "Canvas/PeriodicRafflesButton");
    return s.Is(25, 125, palette::kPanel) && s.Is(b.x + 4, b.y + 4, palette::kAccent);
  });

  // The panel: three rows, unlocked (the demo has more than a hundred users).
  Click("MainScene", "Canvas/PeriodicRafflesButton");
  const std::string p = "Canvas/PeriodicRaffles/";
  UiRect dailyRow = RectOf("MainScene", p + "RafflePanel/DailyRow");
  UiRect join = RectOf("MainScene", p + "RafflePanel/DailyRow/JoinBtn");
  Screen panel = WaitForScreen("periodic-raffles", [&](const Screen& s) {
    return s.Is(dailyRow.x + 4, dailyRow.y + 4, palette::kPanel) && s.Is(join.x + 4, join.y + 4, palette::kAccent) &&
           s.Is(270, dailyRow.y + dailyRow.h + 7, palette::kBackground);
  });
  UiRect timer = RectOf("MainScene", p + "RafflePanel/DailyRow/TimerTxt");
  EXPECT_GT(panel.InkOn(timer, palette::kPanel), 200) << "the countdown is drawn";

  // Join with two tickets: the stepper, participate, the confirmation.
  Click("MainScene", p + "RafflePanel/DailyRow/JoinBtn");
  UiRect participate = RectOf("MainScene", p + "JoinPopup/Box/ParticipateBtn");
  WaitForScreen("periodic-join", [&](const Screen& s) {
    UiRect box = RectOf("MainScene", p + "JoinPopup/Box");
    return s.Is(box.x + 4, box.y + 4, palette::kPanel) && !s.Is(participate.x + 4, participate.y + 4, palette::kAccent);
  });
  Click("MainScene", p + "JoinPopup/Box/PlusBtn");
  Click("MainScene", p + "JoinPopup/Box/PlusBtn");
  WaitForScreen("periodic-join-two", [&](const Screen& s) {
    return s.Is(participate.x + 4, participate.y + 4, palette::kAccent);
  });
  Click("MainScene", p + "JoinPopup/Box/ParticipateBtn");
  UiRect confirm = RectOf("MainScene", p + "ConfirmPopup/Box/ConfirmBtn");
  Screen asked = WaitForScreen("periodic-confirm", [&](const Screen& s) { return s.Is(confirm.x + 4, confirm.y + 4, palette::kAccent); });
  EXPECT_GT(asked.InkOn(RectOf("MainScene", p + "ConfirmPopup/Box/ConfirmTxt"), palette::kPanel), 300);
  Click("MainScene", p + "ConfirmPopup/Box/ConfirmBtn");
  UiRect ok = RectOf("MainScene", p + "ResultBox/Box/OkBtn");
  Screen joined = WaitForScreen("periodic-joined", [&](const Screen& s) { return s.Is(ok.x + 4, ok.y + 4, palette::kButton); });
  EXPECT_GT(joined.InkOn(RectOf("MainScene", p + "ResultBox/Box/ResultTxt"), palette::kPanel), 200);
  for (int i = 0; i < 50 && server->UserTickets(ayla) != 38; ++i) Sleep(0.1);
  EXPECT_EQ(server->UserTickets(ayla), 38);
  Click("MainScene", p + "ResultBox/Box/OkBtn");
  Click("MainScene", p + "CloseBtn");

  // The tickets scene lists it; the draw ends and draws it; the winners scene shows the winner.
  Click("MainScene", "Canvas/NavigationBar/TicketButton");
  WaitForScreen("my-raffles", [&](const Screen& s) { return s.Is(25, 125, palette::kBackground) && s.Is(25, 170, palette::kPanel); });
  auto end = server->store().EndCurrentPeriodic(1, server->Now());
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(server->store().DrawEnded(server->Now()).size(), 1u);
  Click("ticketScene", "Canvas/NavigationBar/WinnersButton");
  UiRect all = RectOf("winnerScene", "Canvas/LatestWinners/WinnersPanelButton");
  WaitForScreen("winners", [&](const Screen& s) { return s.Is(all.x + 4, all.y + 4, palette::kButton) && s.Is(25, 170, palette::kPanel); });
  Click("winnerScene", "Canvas/LatestWinners/WinnersPanelButton");
  UiRect firstRow = RectOf("winnerScene", "Canvas/WinnersPanel/ListView");
  WaitForScreen("winners-panel", [&](const Screen& s) {
    return s.Is(firstRow.x + 2, firstRow.y + 2, Color::Rgb(44, 52, 82));
  });
  Click("winnerScene", "Canvas/WinnersPanel/CloseButton");
  Click("winnerScene", "Canvas/NavigationBar/TicketButton");
  WaitForScreen("my-raffles-drawn", [&](const Screen& s) { return s.Is(25, 125, palette::kBackground) && s.Is(25, 170, palette::kPanel); });
  auto mine = server->store().UserRaffles("ayla@demo.kestrova.test", ayla);
  ASSERT_TRUE(mine.has_value());
  bool won = false;
  for (const auto& r : *mine) won = won || (r.title == "Daily Ticket Raffle" && r.result == "won");
  EXPECT_TRUE(won);

  EXPECT_EQ(CloseApp(), 0);
}

}  // namespace
}  // namespace kestrova::shell
