// The home scene's reward popups: one popup per granted reward with an OK button, and the single
// ad-reward popup with a close button. Added after the raffle list so that they cover it.
#include "Scripts/missions/RewardManager.h"
#include "Scripts/missions/RewardPopupController.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

GameObject* Dimmer(Engine& e, GameObject* canvas, const std::string& name, GameObject** box) {
  GameObject* overlay = Panel(e, canvas, name, {0, 0, kWidth, kHeight}, Color::Rgb(6, 8, 16, 210));
  *box = Panel(e, overlay, "Box", {50, 300, 440, 320}, palette::kPanel);
  return overlay;
}

}  // namespace

void AddRewardPopups(Engine& e, GameObject* canvas) {
  GameObject* box = nullptr;
  GameObject* rewardPopup = Dimmer(e, canvas, "RewardPopup", &box);
  Label(e, box, "Title", "You got a reward", {20, 24, 400, 44}, 28, palette::kAccent, FontStyle::Bold);
  Text* message = Label(e, box, "PopupText", "", {20, 90, 400, 110}, 26, palette::kText, FontStyle::Bold);
  Button* ok = MakeButton(e, box, "OkButton", "OK", {120, 230, 200, 60}, palette::kButton);
  auto* rewards = Node(e, canvas, "RewardManager", {})->AddComponent<RewardManager>();
  rewards->popupPanel = rewardPopup;
  rewards->popupText = message;
  rewards->okButton = ok;

  GameObject* adPopup = Dimmer(e, canvas, "AdRewardPopup", &box);
  Label(e, box, "Title", "Ad reward", {20, 24, 400, 44}, 28, palette::kAccent, FontStyle::Bold);
  Text* adText = Label(e, box, "RewardText", "", {20, 90, 400, 110}, 26, palette::kText, FontStyle::Bold);
  auto* controller = Node(e, canvas, "AdRewardPopupController", {})->AddComponent<RewardPopupController>();
  controller->rewardPopupPanel = adPopup;
  controller->rewardText = adText;
  MakeButton(e, box, "CloseButton", "Close", {120, 230, 200, 60}, palette::kButton)->onClick.Bind([controller] {
    controller->ClosePopup();
  });
  adPopup->SetActive(false);
}

}  // namespace kestrova::scenes
