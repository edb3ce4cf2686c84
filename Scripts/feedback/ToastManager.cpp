/*
 * Shows one toast at a time by running a single coroutine that drives the panel and its alpha.
 * ShowToast stops the running coroutine before starting the next, so two fades never compete for
 * the same alpha.
 */
#include "Scripts/feedback/ToastManager.h"

#include <algorithm>

namespace kestrova {
namespace {

constexpr double kFadeSeconds = 0.3;

}  // namespace

void ToastManager::Awake() {
  Instance = this;
  if (toastPanel) toastPanel->SetActive(false);
}

void ToastManager::ShowToast(const std::string& message, float duration) {
  StopAllCoroutines();
  StartCoroutine(ShowToastCoroutine(message, duration));
}

// The message is taken by value because the coroutine may resume after the caller's string is
// gone.
Task ToastManager::ShowToastCoroutine(std::string message, float duration) {
  auto setAlpha = [this](double a) {
    if (canvasGroup) canvasGroup->alpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
  };
  if (toastText) toastText->text = message;
  if (toastPanel) toastPanel->SetActive(true);
  setAlpha(0);
  double t = 0;
  do {
    t += engine().deltaTime();
    // setAlpha clamps the overshoot of a long frame: steps of 0.2 s give 0.67, then 1.33 cut to 1.
    setAlpha(t / kFadeSeconds);
    co_await NextFrame{};
  } while (t < kFadeSeconds);
  setAlpha(1);
  co_await WaitForSeconds{duration};
  t = 0;
  do {
    t += engine().deltaTime();
    setAlpha(1 - t / kFadeSeconds);
    co_await NextFrame{};
  } while (t < kFadeSeconds);
  setAlpha(0);
  if (toastPanel) toastPanel->SetActive(false);
}

}  // namespace kestrova
