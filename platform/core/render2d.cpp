/*
 * Gives a sprite renderer its own material on first access, copied from the shared one if set, and
 * swaps sprites as animation time passes.
 */
#include "platform/render2d.h"

#include <cmath>

namespace kestrova {

Material& SpriteRenderer::material() {
  if (!own_) {
    own_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    if (!own_->mainTexture && sprite) own_->mainTexture = sprite->texture;
  }
  return *own_;
}

void Animator::Update() {
  if (frames.empty()) return;
  auto* sr = gameObject().GetComponent<SpriteRenderer>();
  phase_ += engine().deltaTime() * framesPerSecond * speed;
  // Keeps the overshoot: with 4 frames, a phase of 5.5 becomes 1.5, showing frame 1.
  if (phase_ >= frames.size()) phase_ = std::fmod(phase_, static_cast<double>(frames.size()));
  frame_ = static_cast<int>(phase_);
  if (sr && sr->sprite != frames[frame_]) sr->sprite = frames[frame_];
}

Camera2D* Camera2D::Main(const Engine& e) { return e.FindObjectOfType<Camera2D>(); }

}  // namespace kestrova
