// The player of the mini-game: flaps on a tap or Space, dies on a pipe or below the floor, and
// after a short fall hands the run to the game-over panel.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"

namespace kestrova {

class GameOverScript;

class flappyMovement : public Component, public ContactListener2D {
 public:
  float flapForce = 6;
  Ref<Rigidbody2D> rb;
  bool isDead = false;
  std::shared_ptr<const AudioClip> flapSound;
  std::shared_ptr<const AudioClip> hitSound;
  std::shared_ptr<const AudioClip> dieSound;
  Template audioPlayerPrefab;
  Ref<GameOverScript> gameOverScript;
  float minY = -5;

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  void Die();
  void PlayDieSound();
  void PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip);

 private:
  Task DelayedDie(float delay);
};

}  // namespace kestrova
