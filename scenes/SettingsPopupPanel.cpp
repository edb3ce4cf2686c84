// The settings popup: music on or off, the music volume, sound effects and notifications.
#include "Scripts/feedback/SettingsPopup.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

// Creates the popup first, then its controls as children placed in the popup's coordinates, and
// wires them to the SettingsPopup component at the end. `onClose` is moved into the popup and must
// not be used here afterwards.
GameObject* AddSettingsPopup(Engine& e, GameObject* canvas, std::function<void()> onClose) {
  GameObject* popup = SimplePopup(e, canvas, "SettingsPopup", "Settings", std::move(onClose));
  auto* settings = popup->AddComponent<SettingsPopup>();
  Toggle* music = MakeToggle(e, popup, "MusicToggle", "Music", {30, 110, 440, 56});
  // Sets the starting state without raising the toggle's change notification.
  music->SetIsOnWithoutNotify(true);

  Label(e, popup, "VolumeCaption", "Music volume", {30, 180, 440, 30}, 20, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  GameObject* track = Panel(e, popup, "VolumeSlider", {30, 216, 440, 36}, palette::kBackground);
  Slider* volume = track->AddComponent<Slider>();
  volume->minValue = 0;
  volume->maxValue = 1;
  // On the 0 to 1 range set above, 0.25 is a quarter of full volume.
  volume->SetValueWithoutNotify(0.25f);

  Toggle* effects = MakeToggle(e, popup, "SoundEffectToggle", "Sound effects", {30, 280, 440, 56});
  effects->SetIsOnWithoutNotify(true);
  Toggle* notifications = MakeToggle(e, popup, "NotificationToggle", "Notifications", {30, 350, 440, 56});
  notifications->SetIsOnWithoutNotify(true);

  // The component was added before these controls existed, so its references are filled in only
  // now.
  settings->musicToggle = music;
  settings->volumeSlider = volume;
  settings->soundEffectToggle = effects;
  settings->notificationToggle = notifications;
  return popup;
}

}  // namespace kestrova::scenes
