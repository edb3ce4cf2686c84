// The mini-game launcher of the home screen: remembers the scene to come back to, then opens the
// mini-game's menu.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class HomeController : public Component {
 public:
  // Click handler bound in the scene.
  void StartFlappyGame();
};

}  // namespace kestrova
