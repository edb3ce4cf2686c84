// Turns the screen to landscape, the device turned left, for its scene.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class LandscapeOrientation : public Component {
 public:
  // As the scene is built, so that its first frame on screen is already turned.
  void Awake() override;
};

}  // namespace kestrova
