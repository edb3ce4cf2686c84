// The rewarded-ad card of the profile screen: the status label and the watch button, the info
// popup shown before the first ad, the reward popup and the panel shown while the reward is being
// credited, with the scene's copy of the rewarded-ad manager.
#include "Scripts/ads/WatchAdManager.h"
#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/session/userDataScript.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

// A full-screen dimmer (hidden) holding a box.
GameObject* Dimmed(Engine& e, GameObject* canvas, const std::string& name, UiRect box, GameObject** boxOut) {
  GameObject* overlay = Panel(e, canvas, name, {0, 0, kWidth, kHeight}, Color::Rgb(6, 8, 16, 215));
  *boxOut = Panel(e, overlay, "Box", box, palette::kPanel);
  overlay->SetActive(false);
  return overlay;
}

Button* DarkLabelled(Button* b) {
  ButtonLabel(b)->color = palette::kBackground;
  return b;
}

}  // namespace

void AddRewardedAd(Engine& e, GameObject* canvas, userDataScript* profile) {
  // --- the card, between the profile's buttons and the navigation bar; built before the screen's
  // own popups (which reach down to 830) so that they cover it, and short enough to end above them
  GameObject* card = Panel(e, canvas, "RewardedAdCard", {20, 676, 500, 150}, palette::kPanel);
  Label(e, card, "Title", "Earn tickets with a video ad", {16, 10, 468, 30}, 22, palette::kAccent, FontStyle::Bold,
        TextAlign::Left);
  Text* hint = Label(e, card, "Hint", "Watch to the end; the server credits the reward.", {16, 42, 468, 24}, 17,
                     palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* status = Label(e, card, "StatusText", "Ad Not Ready", {16, 74, 270, 64}, 24, palette::kText, FontStyle::Bold,
                       TextAlign::Left);
  Button* watch = DarkLabelled(MakeButton(e, card, "WatchAdButton", "▶ Watch", {300, 74, 184, 64}, palette::kAccent));
  watch->interactable = false;

  // --- the info popup, before the very first ad
  GameObject* infoBox = nullptr;
  GameObject* info = Dimmed(e, canvas, "AdInfoPopup", {40, 250, 460, 420}, &infoBox);
  Label(e, infoBox, "Title", "Rewarded ads", {24, 20, 340, 44}, 30, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  MakeButton(e, infoBox, "CloseButton", "✕", {388, 16, 56, 56}, palette::kBackground)->onClick.Bind([info] {
    info->SetActive(false);
  });
  Label(e, infoBox, "Body",
        "Watch a short video ad to the end and the server credits tickets, sometimes USDT too, to your account.\n\n"
        "After each reward the next ad can be watched 30 seconds later.",
        {24, 84, 412, 220}, 20, palette::kText, FontStyle::Normal, TextAlign::Left);
  DarkLabelled(MakeButton(e, infoBox, "OkButton", "OK, show the ad", {24, 330, 412, 64}, palette::kAccent))
      ->onClick.Bind([] {
        if (WatchAdManager::Instance) WatchAdManager::Instance->OnInfoPopupOK();
      });

  // --- the reward popup
  GameObject* rewardBox = nullptr;
  GameObject* reward = Dimmed(e, canvas, "AdRewardPopup", {40, 300, 460, 320}, &rewardBox);
  Label(e, rewardBox, "Title", "Reward earned!", {24, 20, 412, 44}, 30, palette::kAccent, FontStyle::Bold);
  Text* rewardLabel =
      Label(e, rewardBox, "RewardText", "", {24, 84, 412, 110}, 30, palette::kText, FontStyle::Bold);
  DarkLabelled(MakeButton(e, rewardBox, "OkButton", "Great", {24, 230, 412, 64}, palette::kAccent))
      ->onClick.Bind([reward] { reward->SetActive(false); });

  // --- shown while the reward is being credited
  GameObject* loadingBox = nullptr;
  GameObject* loading = Dimmed(e, canvas, "AdLoadingRewardPanel", {70, 400, 400, 140}, &loadingBox);
  Label(e, loadingBox, "Text", "Crediting your reward…", {0, 44, 400, 50}, 24, palette::kText, FontStyle::Bold);

  // The reward popup's sound plays through the scene's sound manager; a scene that has one already
  // keeps the first, and this one removes itself.
  GameObject* sounds = Node(e, canvas, "AdSoundManager", {});
  auto* soundManager = sounds->AddComponent<SoundManager>();
  soundManager->sfxSource = sounds->AddComponent<AudioSource>();
  soundManager->popupDefault = SoundClips::PopupDefault();
  soundManager->popupInfo = SoundClips::PopupInfo();
  soundManager->popupWarning = SoundClips::PopupWarning();
  soundManager->popupSuccess = SoundClips::PopupSuccess();

  auto* manager = Node(e, nullptr, "WatchAdManager", {})->AddComponent<WatchAdManager>();
  manager->watchAdButton = watch;
  manager->statusText = status;
  manager->noticeText = hint;
  manager->userDataScript = profile;
  manager->infoPopupPanel = info;
  manager->rewardPopupPanel = reward;
  manager->rewardText = rewardLabel;
  manager->loadingRewardPanel = loading;
}

}  // namespace kestrova::scenes
