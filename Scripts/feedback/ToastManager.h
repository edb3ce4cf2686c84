// The scene's toast: a short message in a panel that fades in over 0.3 s, stays for the given
// time and fades out over 0.3 s, all on game time (it stands still while the time scale is 0).
// A newer toast cuts off the one showing. The toast manager created last is the one in use.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class ToastManager : public Component {
 public:
  static inline Ref<ToastManager> Instance;

  Ref<GameObject> toastPanel;
  Ref<Text> toastText;
  Ref<CanvasGroup> canvasGroup;

  void Awake() override;
  void ShowToast(const std::string& message, float duration);

 private:
  Task ShowToastCoroutine(std::string message, float duration);
};

}  // namespace kestrova
