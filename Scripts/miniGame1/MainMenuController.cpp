/*
 * Puts an ad in front of the start button, then changes scene in a coroutine that holds activation
 * back until loading is done.
 */
#include "Scripts/miniGame1/MainMenuController.h"

#include "Scripts/ads/InterstitialAdManager.h"

namespace kestrova {

void MainMenuController::StartGame() {
  // The ad may outlast this menu, so the callback holds a Ref and does nothing once the menu is
  // gone.
  Ref<MainMenuController> self = this;
  auto action = [self] {
    if (self) self->StartCoroutine(self->LoadGameWithPanel());
  };
  if (InterstitialAdManager::Instance)
    InterstitialAdManager::Instance->ShowAd(action);
  else
    action();
}

Task MainMenuController::LoadGameWithPanel() {
  if (loadingPanel) loadingPanel->SetActive(true);
  co_await WaitForSeconds{0.3};
  auto load = engine().LoadSceneAsync("FlappyGame");
  if (!load) co_return;
  // While activation is held isDone stays false, so the loop below has to release it.
  load->allowSceneActivation = false;
  while (!load->isDone) {
    // 0.9: everything is loaded and the activation is waiting.
    if (load->progress >= 0.9f) {
      co_await WaitForSeconds{0.2};
      load->allowSceneActivation = true;
    }
    co_await NextFrame{};
  }
}

void MainMenuController::ExitGame() { engine().LoadScene("mainScene"); }

}  // namespace kestrova
