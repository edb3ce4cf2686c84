#include "Scripts/session/InternetChecker.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

GameObject* AddConnectivityPanel(Engine& e, GameObject* canvas) {
  // Opaque and hidden until the probe fails: nothing of the screen behind shows through it.
  GameObject* panel = Panel(e, canvas, "NoInternetPanel", {0, 0, kWidth, kHeight}, palette::kBackground, false);
  Label(e, panel, "Title", "No internet", {40, 330, 460, 60}, 34, palette::kText, FontStyle::Bold);
  Label(e, panel, "Message", "No internet connection. Please check your network.", {40, 400, 460, 90}, 22,
        palette::kMuted);
  Button* retry = MakeButton(e, panel, "RetryButton", "Retry", {170, 520, 200, 64});
  auto* checker = Node(e, canvas, "InternetChecker", {})->AddComponent<InternetChecker>();
  checker->noInternetPanel = panel;
  checker->retryButton = retry;
  return panel;
}

}  // namespace kestrova::scenes
