/*
 * Turns a living player's entry into one point and a sound, with a flag that drops further
 * entries.
 */
#include "Scripts/miniGame1/PipeTrigger.h"

#include "Scripts/miniGame1/OneShotSound.h"
#include "Scripts/miniGame1/ScoreManager.h"
#include "Scripts/miniGame1/flappyMovement.h"

namespace kestrova {

// Null covers a wrong tag, a missing flappyMovement and a dead player alike.
flappyMovement* LivingPlayer(Collider2D& other) {
  GameObject& o = other.gameObject();
  if (o.tag != "Player") return nullptr;
  auto* player = o.GetComponent<flappyMovement>();
  return player && !player->isDead ? player : nullptr;
}

// A reused object keeps its fields, so without this reset it would score only once.
void PipeTrigger::OnEnable() { hasScored = false; }

void PipeTrigger::OnTriggerEnter2D(Collider2D& other) {
  if (!LivingPlayer(other) || hasScored) return;
  hasScored = true;
  PlaySoundOnce(pipeSound);
  if (ScoreManager::Instance) ScoreManager::Instance->AddScore(1);
}

void PipeTrigger::PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip) {
  PlayClipOnce(*this, clip, audioPlayerPrefab);
}

}  // namespace kestrova
