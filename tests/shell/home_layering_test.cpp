// What lies on top of what on the home screen: a raffle popup covers every button of the screen
// beneath it, so a tap inside the popup never reaches the screen behind.
#include <gtest/gtest.h>

#include <string>

#include "platform/shell/input_router.h"
#include "platform/ui.h"
#include "tests/support/app_fixture.h"

namespace kestrova::shell {
namespace {

constexpr const char* kPeriodicButton = "Canvas/PeriodicRafflesButton";

class HomeLayering : public testing::AppFixture {
 protected:
  void SetUp() override {
    LoadScene("MainScene");
    ASSERT_NE(Object(kPeriodicButton), nullptr);
  }

  // The widget that a tap at the centre of `path` reaches.
  Selectable* TapTarget(const std::string& path) {
    UiRect r = WorldRect(*Object(path));
    return SelectableAt(*engine, {r.x + r.w / 2, r.y + r.h / 2});
  }
  Selectable* PeriodicButton() { return Get<Button>(kPeriodicButton); }
};

TEST_F(HomeLayering, ThePeriodicButtonTakesATapWhenNothingCoversIt) {
  EXPECT_EQ(TapTarget(kPeriodicButton), PeriodicButton());
}

class HomePopupOverButton : public HomeLayering, public ::testing::WithParamInterface<const char*> {};

TEST_P(HomePopupOverButton, AnOpenPopupCoversThePeriodicButton) {
  GameObject* popup = Object(GetParam());
  ASSERT_NE(popup, nullptr);
  popup->SetActive(true);
  Step();
  EXPECT_NE(TapTarget(kPeriodicButton), PeriodicButton()) << GetParam() << " lets the tap through";
}

INSTANTIATE_TEST_SUITE_P(Popups, HomePopupOverButton,
                         ::testing::Values("Canvas/DetailsPopup", "Canvas/JoinPopup", "Canvas/SuccessPopup",
                                           "Canvas/BannedPanel", "Canvas/PeriodicRaffles"));

}  // namespace
}  // namespace kestrova::shell
