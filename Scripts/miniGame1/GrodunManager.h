// Lays a ground piece every spawnInterval seconds, each groundLength further right, each living
// destroyDelay seconds.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class GrodunManager : public Component {
 public:
  Template groundPrefab;
  float spawnInterval = 2;
  float destroyDelay = 5;
  float groundLength = 10;
  const Vec3 spawnPosition{0, -5, 0};
  Vec3 lastSpawnPosition;

  void Start() override;
  void SpawnGround();
};

}  // namespace kestrova
