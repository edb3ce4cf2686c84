/*
 * On contact with the living player, adds 100 points and one gem, plays the sound and destroys the
 * object. The sound is requested before Destroy, while this component can still be handed to
 * PlayClipOnce.
 */
#include "Scripts/miniGame1/DiamondTrigger.h"

#include "Scripts/miniGame1/OneShotSound.h"
#include "Scripts/miniGame1/PipeTrigger.h"
#include "Scripts/miniGame1/ScoreManager.h"

namespace kestrova {

void DiamondTrigger::OnTriggerEnter2D(Collider2D& other) {
  if (!LivingPlayer(other)) return;
  if (ScoreManager* scores = ScoreManager::Instance.get()) {
    scores->AddScore(100);
    scores->AddGems(1);
  }
  PlaySoundOnce(diamondSound);
  engine().Destroy(&gameObject());
}

void DiamondTrigger::PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip) {
  PlayClipOnce(*this, clip, audioPlayerPrefab);
}

}  // namespace kestrova
