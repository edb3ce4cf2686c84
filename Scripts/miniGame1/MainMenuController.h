// The mini-game's menu: the start button passes the interstitial gate and then loads the play
// scene in the background behind a loading panel; the exit button goes back to the app.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class MainMenuController : public Component {
 public:
  Ref<GameObject> loadingPanel;

  void StartGame();
  void ExitGame();

 private:
  Task LoadGameWithPanel();
};

}  // namespace kestrova
