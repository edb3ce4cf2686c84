// The obstacle pool: a fixed number of copies of each template, made when the scene starts and
// handed out in turn (a ring: the copy handed out longest ago comes next, in play or not).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace kestrova {

struct Pool {
  std::string tag;
  Template prefab;
  int32_t size = 0;
};

class ObjectPooler : public Component {
 public:
  // The pooler created last.
  static inline Ref<ObjectPooler> Instance;

  std::vector<Pool> pools;
  std::map<std::string, std::deque<Ref<GameObject>>> poolDictionary;

  void Awake() override;
  void Start() override;

  // The head copy of `tag`'s ring shown at `position` (the game's objects are never rotated, so
  // `rotation` is the identity, 0), or null: no such pool (logged), an empty ring, or a head copy
  // that was destroyed, which leaves the ring for good.
  GameObject* SpawnFromPool(const std::string& tag, Vec3 position, float rotation = 0);
};

}  // namespace kestrova
