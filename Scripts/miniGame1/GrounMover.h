// Scrolls its renderer's own material sideways by scrollSpeed texture widths per second; the
// offset grows without wrapping (the texture repeats).
#pragma once

#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"

namespace kestrova {

class GrounMover : public Component {
 public:
  float scrollSpeed = 0.1f;
  Material* mat = nullptr;
  Vec2 offset;

  void Start() override;
  void Update() override;
};

}  // namespace kestrova
