// The play scene's own panels: the stop button belongs to a run in play, and the game-over panel
// is drawn clear of the score box and the stop button.
#include <gtest/gtest.h>

#include "Scripts/miniGame1/flappyMovement.h"
#include "platform/random.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

class PlayScenePanels : public AppFixture {
 protected:
  void SetUp() override {
    SeedGameRandom(7);
    LoadScene("FlappyGame");
    Step();
  }
  flappyMovement* Player() const {
    GameObject* p = engine->FindWithTag("Player");
    return p ? p->GetComponent<flappyMovement>() : nullptr;
  }
  // Without input the player falls to the floor; false when it never gets there.
  bool FallUntilDead() {
    for (int i = 0; i < 600; ++i) {
      if (Player() && Player()->isDead) return true;
      Step();
    }
    return false;
  }
};

TEST_F(PlayScenePanels, TheStopButtonStopsARunInPlay) {
  ASSERT_TRUE(Shown("Canvas/StopButton"));
  ASSERT_TRUE(Press("Canvas/StopButton"));
  EXPECT_TRUE(Shown("Canvas/StoppedPanel"));
  EXPECT_EQ(engine->timeScale(), 0);
}

TEST_F(PlayScenePanels, OnceThePlayerHasDiedTheStopButtonIsGoneAndDoesNothing) {
  ASSERT_TRUE(FallUntilDead());
  struct Stage {
    const char* what;
    double wait;  // seconds of play after the death
    bool gameOverShown;
  } stages[] = {
      {"while the player is still falling", 0.1, false},
      {"once the game-over panel is open", 2, true},
  };
  for (const Stage& s : stages) {
    SCOPED_TRACE(s.what);
    Advance(s.wait);
    EXPECT_EQ(Shown("Canvas/GameOverPanel"), s.gameOverShown);
    EXPECT_FALSE(Shown("Canvas/StopButton"));
    EXPECT_FALSE(Press("Canvas/StopButton"));
    // A click that was already on its way when the run ended.
    Get<Button>("Canvas/StopButton")->onClick.Invoke();
    Step();
    EXPECT_FALSE(Shown("Canvas/StoppedPanel"));
    EXPECT_EQ(engine->timeScale(), 1);
  }
  EXPECT_TRUE(Shown("Canvas/GameOverPanel")) << "the dying wait was not frozen by a stop";
}

TEST_F(PlayScenePanels, NothingShowsThroughTheGameOverPanel) {
  ASSERT_TRUE(FallUntilDead());
  Advance(2);
  ASSERT_TRUE(Shown("Canvas/GameOverPanel"));
  // The world keeps moving behind the panel: none of it shows through.
  EXPECT_EQ(Get<Image>("Canvas/GameOverPanel")->color.a, 1);
  UiRect panel = WorldRect(*Object("Canvas/GameOverPanel"));
  EXPECT_GE(panel.y, 0);
  EXPECT_LE(panel.y + panel.h, 540);
  for (const GameObject* c : Object("Canvas")->children()) {
    if (c->name() == "GameOverPanel" || !c->activeInHierarchy()) continue;
    UiRect r = WorldRect(*c);
    bool overlaps = r.x < panel.x + panel.w && panel.x < r.x + r.w && r.y < panel.y + panel.h && panel.y < r.y + r.h;
    EXPECT_FALSE(overlaps) << c->name() << " shows through the game-over panel";
  }
}

}  // namespace
}  // namespace kestrova::testing
