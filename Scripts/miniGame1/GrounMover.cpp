/*
 * Adds to a horizontal texture offset each frame and writes it to the material, if Start found
 * one.
 */
#include "Scripts/miniGame1/GrounMover.h"

namespace kestrova {

void GrounMover::Start() {
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) mat = &renderer->material();
}

void GrounMover::Update() {
  offset.x += scrollSpeed * static_cast<float>(engine().deltaTime());
  if (mat) {
    mat->offsetX = offset.x;
    mat->offsetY = offset.y;
  }
}

}  // namespace kestrova
