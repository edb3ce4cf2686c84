// The scene's toast panel and the texts a tap copies.
#include "Scripts/feedback/CopyToClipboard.h"
#include "Scripts/feedback/ToastManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

ToastManager* AddToastPanel(Engine& e, GameObject* canvas) {
  // Just above the navigation bar; drawn last, so it covers what lies under it while it shows.
  GameObject* panel = Panel(e, canvas, "ToastPanel", {70, 790, 400, 64}, Color::Rgb(12, 14, 24));
  auto* group = panel->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;  // taps go through to what lies beneath
  Text* text = Label(e, panel, "ToastText", "", {10, 6, 380, 52}, 20, palette::kText);
  // The manager sits beside the panel: hiding the panel must not stop the toast's own task.
  auto* toast = Node(e, canvas, "ToastManager", {})->AddComponent<ToastManager>();
  toast->toastPanel = panel;
  toast->toastText = text;
  toast->canvasGroup = group;
  return toast;
}

CopyToClipboard* MakeCopyable(Text* label) {
  if (!label) return nullptr;
  GameObject& go = label->gameObject();
  Button* button = go.AddComponent<Button>();
  auto* copy = go.AddComponent<CopyToClipboard>();
  copy->tmpText = label;
  button->onClick.Bind([copy] { copy->OnPointerClick(); });
  return copy;
}

}  // namespace kestrova::scenes
