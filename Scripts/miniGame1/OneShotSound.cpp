/*
 * Ties an object's lifetime to a timer component attached to the object itself, so its removal
 * needs nothing more from the caller. Sound players use the same timer.
 */
#include "Scripts/miniGame1/OneShotSound.h"

namespace kestrova {

void DestroyAfter::Awake() {
  Invoke("Destroy", seconds_, [this] { engine().Destroy(&gameObject()); });
}

void DestroyLater(GameObject* obj, double seconds) {
  if (obj) obj->AddComponent<DestroyAfter>(seconds);
}

void PlayClipOnce(Component& at, const std::shared_ptr<const AudioClip>& clip, const Template& audioPlayerPrefab) {
  if (!clip || !audioPlayerPrefab) return;
  Engine& e = at.engine();
  GameObject* player = e.Instantiate(audioPlayerPrefab);
  if (!player) return;
  player->set_position(at.gameObject().position());
  if (auto* source = player->GetComponent<AudioSource>()) {
    source->clip = clip;
    source->Play();
  }
  // Scheduled even when the template has no AudioSource, so a silent clone goes too.
  DestroyLater(player, clip->lengthSeconds());
}

}  // namespace kestrova
