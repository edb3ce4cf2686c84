/*
 * Clones a floor piece on a repeating timer and sets it where the previous one ended.
 */
#include "Scripts/miniGame1/GrodunManager.h"

#include "Scripts/miniGame1/OneShotSound.h"

namespace kestrova {

void GrodunManager::Start() {
  lastSpawnPosition = spawnPosition;
  InvokeRepeating("SpawnGround", 0, spawnInterval, [this] { SpawnGround(); });
}

void GrodunManager::SpawnGround() {
  if (!groundPrefab) return;
  GameObject* piece = engine().Instantiate(groundPrefab);
  if (!piece) return;
  piece->set_position(lastSpawnPosition);
  // Advances only after a successful clone, so a skipped tick leaves no gap: x runs 0, 10, 20.
  lastSpawnPosition = piece->position() + Vec3{groundLength, 0, 0};
  DestroyLater(piece, destroyDelay);
}

}  // namespace kestrova
