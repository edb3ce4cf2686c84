/*
 * Runs the player from flapping to death: Update reads the input and checks the floor,
 * OnCollisionEnter2D handles pipes, and both lead to DelayedDie, which waits and then calls Die.
 * They share isDead, which is set at the first cause of death and makes both ignore later ones, so
 * a run ends once.
 */
#include "Scripts/miniGame1/flappyMovement.h"

#include "Scripts/miniGame1/GameOverScript.h"
#include "Scripts/miniGame1/OneShotSound.h"
#include "Scripts/miniGame1/ScoreManager.h"
#include "Scripts/session/MissionReporter.h"
#include "platform/log.h"
#include "platform/render2d.h"

namespace kestrova {

void flappyMovement::Start() { rb = gameObject().GetComponent<Rigidbody2D>(); }

void flappyMovement::Update() {
  if (isDead) return;
  const InputState& in = engine().input();
  if (in.GetMouseButtonDown(0) || in.GetKeyDown(Key::Space)) {
    // The flap replaces the velocity: straight up at flapForce, no sideways drift.
    if (rb) rb->set_velocity({0, flapForce});
    PlaySoundOnce(flapSound);
  }
  if (gameObject().position().y < minY) {
    PlaySoundOnce(dieSound);
    isDead = true;
    StartCoroutine(DelayedDie(1.5f));
  }
}

void flappyMovement::OnCollisionEnter2D(const Collision2D& collision) {
  if (isDead || !collision.gameObject || collision.gameObject->tag != "Pipe") return;
  isDead = true;
  if (auto* animator = gameObject().GetComponent<Animator>()) animator->speed = 0;
  PlaySoundOnce(hitSound);
  // The 0.2 s delay lets the hit sound start before the death sound.
  Invoke("PlayDieSound", 0.2, [this] { PlayDieSound(); });
  if (rb) {
    // Cancels any flap still carrying the body upward, so that it drops from the point of impact
    // during the wait.
    rb->set_velocity({0, 0});
    rb->set_gravityScale(2);
  }
  StartCoroutine(DelayedDie(1.5f));
}

Task flappyMovement::DelayedDie(float delay) {
  isDead = true;
  co_await WaitForSeconds{delay};
  Die();
}

void flappyMovement::Die() {
  ScoreManager* scores = ScoreManager::Instance.get();
  if (!scores) {
    LogError("flappyMovement: the scene has no ScoreManager; the run cannot end");
    return;
  }
  // Reported before the panel is checked, so the mission counts even when no panel is set.
  if (MissionReporter::Instance) StartCoroutine(MissionReporter::Instance->ReportAction("minigame", "Play Minigame", 1));
  if (gameOverScript)
    gameOverScript->ShowGameOverPanel(scores->score, scores->coins, scores->gems);
  else
    LogError("flappyMovement: no game-over panel is set");
}

void flappyMovement::PlayDieSound() { PlaySoundOnce(dieSound); }

void flappyMovement::PlaySoundOnce(const std::shared_ptr<const AudioClip>& clip) {
  PlayClipOnce(*this, clip, audioPlayerPrefab);
}

}  // namespace kestrova
