// A diamond of the mini-game: touched by the living player, it scores and leaves play for good.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"

namespace kestrova {

class DiamondTrigger : public Component, public ContactListener2D {
 public:
  std::shared_ptr<const AudioClip> diamondSound;
  Template audioPlayerPrefab;

  void OnTriggerEnter2D(Collider2D& other) override;
  void PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip);
};

}  // namespace kestrova
