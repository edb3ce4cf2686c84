// What lies on top of what: an open popup covers every button of the screen beneath it, so a tap
// inside the popup never reaches the screen behind.
#include <gtest/gtest.h>

#include <string>

#include "platform/shell/input_router.h"
#include "platform/ui.h"
#include "tests/support/app_fixture.h"

namespace kestrova::shell {
namespace {

struct Cover {
  const char* scene;
  const char* popup;   // shown by the test
  const char* button;  // a button of the screen beneath, under the popup
};

std::ostream& operator<<(std::ostream& os, const Cover& c) { return os << c.scene << ": " << c.popup; }

class PopupCover : public testing::AppFixture, public ::testing::WithParamInterface<Cover> {
 protected:
  // Whether a tap anywhere on `path` (its centre, or just inside a corner) reaches `button`.
  bool AnyTapReaches(const std::string& path, const Selectable* button) {
    UiRect r = WorldRect(*Object(path));
    const UiPoint points[] = {{r.x + r.w / 2, r.y + r.h / 2}, {r.x + 1, r.y + 1}, {r.x + r.w - 1, r.y + 1},
                              {r.x + 1, r.y + r.h - 1}, {r.x + r.w - 1, r.y + r.h - 1}};
    for (UiPoint p : points)
      if (SelectableAt(*engine, p) == button) return true;
    return false;
  }
};

TEST_P(PopupCover, TheButtonTakesATapOnlyWhileThePopupIsClosed) {
  const Cover& c = GetParam();
  LoadScene(c.scene);
  GameObject* popup = Object(c.popup);
  auto* button = Get<Button>(c.button);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(button, nullptr);
  ASSERT_FALSE(popup->activeInHierarchy());
  EXPECT_TRUE(AnyTapReaches(c.button, button)) << "with nothing open";
  popup->SetActive(true);
  Step();
  EXPECT_FALSE(AnyTapReaches(c.button, button)) << "the open popup lets a tap through";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PopupCover,
    ::testing::Values(Cover{"MainScene", "Canvas/DetailsPopup", "Canvas/PeriodicRafflesButton"},
                      Cover{"MainScene", "Canvas/JoinPopup", "Canvas/PeriodicRafflesButton"},
                      Cover{"MainScene", "Canvas/SuccessPopup", "Canvas/PeriodicRafflesButton"},
                      Cover{"MainScene", "Canvas/BannedPanel", "Canvas/PeriodicRafflesButton"},
                      Cover{"MainScene", "Canvas/PeriodicRaffles", "Canvas/PeriodicRafflesButton"},
                      Cover{"winnerScene", "Canvas/WinnersPanel", "Canvas/LatestWinners/WinnersPanelButton"},
                      Cover{"winnerScene", "Canvas/WinnersPanel", "Canvas/LatestWinners/PreviousPage"},
                      Cover{"winnerScene", "Canvas/WinnersPanel", "Canvas/LatestWinners/NextPage"},
                      Cover{"profileScene", "Canvas/MyDrawsPopup", "Canvas/MyDrawsButton"}));

}  // namespace
}  // namespace kestrova::shell
