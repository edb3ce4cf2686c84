// Whole runs of the play scene, headless at a fixed 1/60 s step with a seeded generator: a
// steering controller gets far, no input ends at once, and a seed repeats its run exactly.
#include <gtest/gtest.h>

#include "Scripts/miniGame1/ScoreManager.h"
#include "Scripts/miniGame1/flappyMovement.h"
#include "platform/random.h"
#include "tests/support/app_fixture.h"
#include "tests/support/flappy_autopilot.h"

namespace kestrova::testing {
namespace {

class Playthrough : public AppFixture {
 protected:
  struct Outcome {
    int pipes = 0;
    int coins = 0;
    int gems = 0;
    int score = 0;
    double diedAt = -1;  // game time at which the player died, -1 while alive
    Vec3 endPosition;
  };

  // Plays `seconds` of game time (or until death when `untilDeath`), steering when asked.
  Outcome Play(uint64_t seed, bool steer, double seconds) {
    SeedGameRandom(seed);
    LoadScene("FlappyGame");
    FlappyAutopilot pilot(*engine);
    Outcome out;
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      if (steer) pilot.BeforeFrame();
      Step(1.0 / 60);
      auto* player = engine->FindWithTag("Player");
      auto* m = player ? player->GetComponent<flappyMovement>() : nullptr;
      if (m && m->isDead && out.diedAt < 0) out.diedAt = engine->time();
      if (out.diedAt >= 0) break;
    }
    if (auto* s = ScoreManager::Instance.get()) {
      out.score = s->score;
      out.coins = s->coins;
      out.gems = s->gems;
      out.pipes = s->score - 10 * s->coins - 100 * s->gems;
    }
    if (auto* player = engine->FindWithTag("Player")) out.endPosition = player->position();
    return out;
  }
};

TEST_F(Playthrough, TheSteeringControllerPassesAtLeastFiftyPipes) {
  // 50 pipes come 4 s apart after the first at 4 s: 210 s of play.
  Outcome run = Play(20270101, true, 210);
  EXPECT_LT(run.diedAt, 0) << "died at " << run.diedAt << " s after " << run.pipes << " pipes";
  EXPECT_GE(run.pipes, 50);
}

TEST_F(Playthrough, WithoutInputThePlayerDiesAtTheFloorBeforeTheFirstPipe) {
  Outcome run = Play(7, false, 10);
  ASSERT_GE(run.diedAt, 0);
  EXPECT_LT(run.diedAt, 4.0);  // the first pipe comes at 4 s
  EXPECT_EQ(run.score, 0);
  EXPECT_LT(run.endPosition.y, -5);
}

TEST_F(Playthrough, ASeedAndAFixedStepRepeatTheRunExactly) {
  Outcome a = Play(99, true, 40);
  Outcome b = Play(99, true, 40);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.endPosition, b.endPosition);
  EXPECT_GT(a.pipes, 0);
}

}  // namespace
}  // namespace kestrova::testing
