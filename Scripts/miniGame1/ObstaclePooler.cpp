/*
 * Adds up frame time and, at each interval, asks the shared ObjectPooler for a pipe and perhaps a
 * coin and a diamond. The timer keeps running after the player's death, but nothing spawns then.
 */
#include "Scripts/miniGame1/ObstaclePooler.h"

#include "Scripts/miniGame1/ObjectPooler.h"
#include "Scripts/miniGame1/flappyMovement.h"

namespace kestrova {

void ObstaclePooler::Start() {
  player = playerObject ? playerObject->GetComponent<flappyMovement>() : nullptr;
}

void ObstaclePooler::Update() {
  timer += static_cast<float>(engine().deltaTime());
  if (timer >= spawnInterval) {
    if (player && !player->isDead) SpawnPipe();
    // The time past the interval is dropped: a long frame yields one pipe, not several.
    timer = 0;
  }
}

void ObstaclePooler::SpawnPipe() {
  // Drawn before the pooler check, so the random sequence advances even when there is no pooler.
  const float r = random->Range(pipeMinY, pipeMaxY);
  ObjectPooler* pooler = ObjectPooler::Instance.get();
  if (!pooler) return;
  const Vec3 at = spawnPoint ? spawnPoint->position() : Vec3{};
  pooler->SpawnFromPool("Pipe", at + Vec3{0, r, 0});
  if (random->Value() < 0.5f) pooler->SpawnFromPool("Coin", GetChallengingCoinPosition());
  if (random->Value() < 0.5f) pooler->SpawnFromPool("Diamond", GetHarderDiamondPosition());
}

Vec3 ObstaclePooler::GetChallengingCoinPosition() {
  const float dx = random->Range(1, 2);
  const float side = random->Value();
  // A side of 0.7 gives a height from 2.5 to 4; 0.5 or less gives -4 to -2.5.
  const float y = side > 0.5f ? random->Range(2.5f, 4) : random->Range(-4, -2.5f);
  return {(spawnPoint ? spawnPoint->position().x : 0) + dx, y, 0};
}

Vec3 ObstaclePooler::GetHarderDiamondPosition() {
  // This range starts where the coin's ends, which keeps the diamond from landing left of the
  // coin.
  const float dx = random->Range(2, 3);
  const float side = random->Value();
  const float y = side > 0.5f ? random->Range(3.5f, 4.5f) : random->Range(-4.5f, -3.5f);
  return {(spawnPoint ? spawnPoint->position().x : 0) + dx, y, 0};
}

}  // namespace kestrova
