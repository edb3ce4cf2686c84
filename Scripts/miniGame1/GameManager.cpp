/*
 * Freezes the run by setting the time scale to 0, and sets it back to 1 before loading any scene,
 * so the next one does not start frozen.
 */
#include "Scripts/miniGame1/GameManager.h"

#include "platform/services.h"

namespace kestrova {

void GameManager::Restart() {
  engine().set_timeScale(1);
  engine().LoadScene(engine().activeSceneIndex());
}

void GameManager::MainMenu() {
  engine().set_timeScale(1);
  // Without a stored index, scene 0 is loaded.
  engine().LoadScene(Prefs().GetInt("PreviousSceneIndex", 0));
}

void GameManager::GameOver() {
  if (gameOverPanel) gameOverPanel->SetActive(true);
  engine().set_timeScale(0);
}

}  // namespace kestrova
