// The raffle list in the real window scrolls as a desktop user expects: with the mouse wheel and
// by dragging it, and a drag that starts on a card's button does not press the button. The app
// runs against the stand-in backend with a stored session (so it opens on the home scene); the
// test moves the pointer through the X server (xdotool) and reads the app's own screenshots (F12).
// Skipped without a display or without xdotool.
#include "tests/shell/window_journey.h"

namespace kestrova::shell {
namespace {

using namespace journey;
namespace palette = scenekit::palette;

class AppWindowJourneyScroll : public WindowJourney {
 protected:
  // A signed-in device: the boot goes through the ban check to the home scene.
  void PrepareData() override {
    MemorySecretStore secrets;
    SqlitePrefStore prefs((root / "data" / "prefs.sqlite").string(), secrets);
    ASSERT_TRUE(prefs.ok()) << prefs.error();
    prefs.SetString("email", "ayla@demo.kestrova.test");
    prefs.SetString("lid", "a3f19c07d2e84b6f5c1e9a20");
    prefs.Save();
  }
  void SetUp() override {
    WindowJourney::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    list = RectOf("MainScene", "Canvas/RaffleList/ListView");
  }

  // Window pixels of a point in reference units.
  std::string At(float x, float y) {
    UiRect r = Viewport::Fit(false, static_cast<float>(windowW), static_cast<float>(windowH)).ToWindow({x, y, 0, 0});
    return std::to_string(static_cast<int>(r.x)) + " " + std::to_string(static_cast<int>(r.y));
  }
  void Pointer(const std::string& what) { ASSERT_TRUE(Sh("xdotool " + what)) << what; }

  // How far the list is scrolled, read off the screen: the first card's lower edge is at
  // 86 units from the list's top when unscrolled and moves up as the list scrolls.
  int OffsetOnScreen(const Screen& s) {
    for (int y = 0; y < 92; ++y)
      if (!s.Is(list.x + 5, list.y + y, palette::kPanel)) return 86 - y;
    return -1;
  }
  // Screenshots until the list shows `offset` (within 2 units); the last offset seen.
  int WaitForOffset(int offset, double seconds = 15) {
    int seen = -1000;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < until; Sleep(0.2)) {
      Screen s = Shoot();
      if (s.w == 0) continue;
      seen = OffsetOnScreen(s);
      if (std::abs(seen - offset) <= 2) return seen;
    }
    return seen;
  }

  UiRect list;
};

TEST_F(AppWindowJourneyScroll, TheRaffleListScrollsWithTheWheelAndByDragging) {
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  // The home scene with its cards, unscrolled.
  ASSERT_EQ(WaitForOffset(0, 20), 0) << "the list did not appear";

  // One notch of the wheel over the list: 64 units on.
  const float x = list.x + 200, y = list.y + 200;
  Pointer("mousemove --window " + window + " " + At(x, y) + " click 5");
  EXPECT_NEAR(WaitForOffset(64), 64, 2) << "wheel";

  // Dragging the list down by 50 units shows what is above; the drag starts on a card's Join
  // button (the right end of a card) and presses nothing.
  const float joinX = list.x + 442;
  Pointer("mousemove --window " + window + " " + At(joinX, y) + " mousedown 1");
  for (int k = 1; k <= 5; ++k) Pointer("mousemove --window " + window + " " + At(joinX, y + 10 * k) + " sleep 0.05");
  Pointer("mouseup 1");
  EXPECT_NEAR(WaitForOffset(14), 14, 2) << "drag";
  Sleep(0.5);
  Screen after = Shoot();
  ASSERT_GT(after.w, 0);
  EXPECT_FALSE(after.Is(5, 500, Color::Rgb(8, 8, 12))) << "no ad, so no Join was pressed";
  EXPECT_FALSE(after.Is(40, 160, palette::kPanel) && after.Is(5, 155, palette::kDimmer)) << "no join popup";

  EXPECT_EQ(CloseApp(), 0);
}

}  // namespace
}  // namespace kestrova::shell
