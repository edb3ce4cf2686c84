/*
 * Fills one queue of inactive clones per tag at the start; a spawn then takes the head clone and
 * puts it back at the tail, so it instantiates nothing.
 */
#include "Scripts/miniGame1/ObjectPooler.h"

#include "platform/log.h"

namespace kestrova {

void ObjectPooler::Awake() { Instance = this; }

void ObjectPooler::Start() {
  for (const Pool& pool : pools) {
    std::deque<Ref<GameObject>> queue;
    for (int32_t i = 0; i < pool.size && pool.prefab; ++i) {
      GameObject* obj = engine().Instantiate(pool.prefab);
      if (!obj) continue;
      obj->SetActive(false);
      queue.push_back(obj);
    }
    // A tag listed twice keeps only the later pool's queue.
    poolDictionary[pool.tag] = std::move(queue);
  }
}

GameObject* ObjectPooler::SpawnFromPool(const std::string& tag, Vec3 position, float /*rotation*/) {
  auto it = poolDictionary.find(tag);
  if (it == poolDictionary.end()) {
    LogWarning("Pool with tag " + tag + " doesn't exist.");
    return nullptr;
  }
  auto& queue = it->second;
  if (queue.empty()) return nullptr;
  Ref<GameObject> obj = queue.front();
  queue.pop_front();
  if (!obj) return nullptr;
  // A copy still in play stays active: it is moved, not shown again.
  obj->SetActive(true);
  obj->set_position(position);
  // Back to the tail: with three copies, the fourth spawn reuses the first.
  queue.push_back(obj);
  return obj.get();
}

}  // namespace kestrova
