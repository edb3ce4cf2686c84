// The play scene's buttons: a fresh run, back to the scene the mini-game was opened from, and
// stopping the run where it is.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class GameManager : public Component {
 public:
  Ref<GameObject> gameOverPanel;

  void Restart();
  void MainMenu();
  void GameOver();
};

}  // namespace kestrova
