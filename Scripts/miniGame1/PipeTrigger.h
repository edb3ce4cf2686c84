// The scoring zone between a pipe pair: the living player passing through it scores one point,
// once each time the zone is shown.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"

namespace kestrova {

class flappyMovement;

// The contact counts only for an object tagged "Player" whose flappyMovement is alive.
flappyMovement* LivingPlayer(Collider2D& other);

class PipeTrigger : public Component, public ContactListener2D {
 public:
  bool hasScored = false;
  std::shared_ptr<const AudioClip> pipeSound;
  Template audioPlayerPrefab;

  void OnEnable() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip);
};

}  // namespace kestrova
