// The settings popup: a music toggle (on = the current area's music plays), a volume slider, a
// sound-effect toggle and a notification toggle. It reads the stored values once, the first time
// its panel is shown, and each change afterwards takes effect and is stored at once.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class SettingsPopup : public Component {
 public:
  Ref<Toggle> musicToggle;
  Ref<Slider> volumeSlider;
  Ref<Toggle> soundEffectToggle;
  static constexpr const char* SoundEffectPrefKey = "SoundEffectEnabled";
  Ref<Toggle> notificationToggle;
  static constexpr const char* NotificationEnabledKey = "NotificationEnabled";

  void Start() override;

 private:
  void OnMusicToggleChanged(bool isOn);
  void OnVolumeChanged(float value);
  void OnSoundEffectToggleChanged(bool isOn);
  void OnNotificationToggleChanged(bool isOn);
};

}  // namespace kestrova
