/*
 * Advances a texture offset by speed times frame time and copies it to the sprite's material, if
 * there is one.
 */
#include "Scripts/miniGame1/backgroundScroller.h"

namespace kestrova {

void backgroundScroller::Start() {
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) mat = &renderer->material();
}

void backgroundScroller::Update() {
  offset.x += scrollSpeed * static_cast<float>(engine().deltaTime());
  if (mat) {
    mat->offsetX = offset.x;
    mat->offsetY = offset.y;
  }
}

}  // namespace kestrova
