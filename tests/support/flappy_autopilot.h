// A small controller that plays the mini-game: before each frame it looks at the next pipe
// pair's gap and presses Space when the player has sunk too far below the gap's middle.
#pragma once

#include <limits>

#include "platform/engine.h"
#include "platform/physics2d.h"
#include "scenes/FlappyLayout.h"

namespace kestrova::testing {

class FlappyAutopilot {
 public:
  explicit FlappyAutopilot(Engine& e) : e_(e) {}

  // The gap's middle height of the first pair the player has not yet cleared (0 with none).
  float NextGapY() const {
    using namespace flappylayout;
    float bestX = std::numeric_limits<float>::max(), y = 0;
    for (GameObject* root : e_.Roots()) {
      if (root->name() != "PipePair" || !root->activeSelf()) continue;
      Vec3 p = root->position();
      if (p.x + kPipeWidth / 2 + kPlayerRadius + 0.1f < kPlayerX) continue;  // already behind
      if (p.x < bestX) {
        bestX = p.x;
        y = p.y;
      }
    }
    return y;
  }

  // Reports Space for the coming frame when a flap is due; returns whether it did.
  bool BeforeFrame() {
    GameObject* player = e_.FindWithTag("Player");
    if (!player) return false;
    InputState& in = e_.input();
    if (held_) {
      in.ReleaseKey(Key::Space);
      held_ = false;
    }
    auto* rb = player->GetComponent<Rigidbody2D>();
    const float y = player->position().y;
    const float vy = rb ? rb->velocity().y : 0;
    if (y < NextGapY() - 0.8f && vy <= 0) {
      in.PressKey(Key::Space);
      held_ = true;
      ++flaps_;
      return true;
    }
    return false;
  }

  int flaps() const { return flaps_; }

 private:
  Engine& e_;
  bool held_ = false;
  int flaps_ = 0;
};

}  // namespace kestrova::testing
