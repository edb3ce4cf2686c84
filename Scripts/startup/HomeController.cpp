#include "Scripts/startup/HomeController.h"

#include "platform/services.h"

namespace kestrova {

void HomeController::StartFlappyGame() {
  // The mini-game returns to this build index when the player leaves it.
  Prefs().SetInt("PreviousSceneIndex", engine().activeSceneIndex());
  Prefs().Save();
  engine().LoadScene("FlappyGameMainMenu");
}

}  // namespace kestrova
