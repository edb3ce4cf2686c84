// The spawner: every spawnInterval seconds while the player lives, a pipe at a random height and,
// each by a coin toss, a coin and a diamond near the top or the bottom of the screen.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "platform/random.h"

namespace kestrova {

class flappyMovement;

class ObstaclePooler : public Component {
 public:
  float spawnInterval = 4;
  float timer = 0;
  float pipeMinY = -1.5f;
  float pipeMaxY = 2.5f;
  Ref<GameObject> spawnPoint;
  Ref<GameObject> playerObject;
  Ref<flappyMovement> player;
  // Every draw of a spawn comes from this one source, in a fixed order.
  std::shared_ptr<RandomSource> random = GameRandom();

  void Start() override;
  void Update() override;

  void SpawnPipe();
  Vec3 GetChallengingCoinPosition();
  Vec3 GetHarderDiamondPosition();
};

}  // namespace kestrova
