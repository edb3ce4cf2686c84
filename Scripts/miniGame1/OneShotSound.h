// The mini-game's one-shot sound players: an object made from a template that has an audio
// source, playing one clip where the sound happens and removing itself when the clip is over.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/engine.h"

namespace kestrova {

// Removes its object after `seconds` of game time (counted from when it is created).
class DestroyAfter : public Component {
 public:
  explicit DestroyAfter(double seconds) : seconds_(seconds) {}
  void Awake() override;

 private:
  double seconds_;
};

// Destroys `obj` after `seconds` of game time, whatever happens to the caller meanwhile.
void DestroyLater(GameObject* obj, double seconds);

// With both a clip and a template: an object from the template at `at`'s world position plays
// the clip once and goes after the clip's length. Otherwise nothing.
void PlayClipOnce(Component& at, const std::shared_ptr<const AudioClip>& clip, const Template& audioPlayerPrefab);

}  // namespace kestrova
