/*
 * On contact with the living player, adds 10 points and one coin, plays the sound and destroys the
 * object. Without a ScoreManager the coin still sounds and disappears, but nothing is counted.
 */
#include "Scripts/miniGame1/CoinTrigger.h"

#include "Scripts/miniGame1/OneShotSound.h"
#include "Scripts/miniGame1/PipeTrigger.h"
#include "Scripts/miniGame1/ScoreManager.h"

namespace kestrova {

void CoinTrigger::OnTriggerEnter2D(Collider2D& other) {
  if (!LivingPlayer(other)) return;
  if (ScoreManager* scores = ScoreManager::Instance.get()) {
    scores->AddScore(10);
    scores->AddCoin(1);
  }
  PlaySoundOnce(coinSound);
  engine().Destroy(&gameObject());
}

void CoinTrigger::PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip) {
  PlayClipOnce(*this, clip, audioPlayerPrefab);
}

}  // namespace kestrova
