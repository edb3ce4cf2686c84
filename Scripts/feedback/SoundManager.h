// The scene's sound manager: plays one of four popup sounds by kind when another screen opens a
// popup. Obeys the stored sound-effect setting and its own mute switch (not stored). A scene keeps
// its first sound manager; a later one removes its own object.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

namespace kestrova {

class SoundManager : public Component {
 public:
  static inline Ref<SoundManager> Instance;

  Ref<AudioSource> sfxSource;
  std::shared_ptr<const AudioClip> popupDefault;
  std::shared_ptr<const AudioClip> popupInfo;
  std::shared_ptr<const AudioClip> popupWarning;
  std::shared_ptr<const AudioClip> popupSuccess;

  static constexpr const char* SoundEffectPrefKey = "SoundEffectEnabled";

  void Awake() override;

  // "info", "warning", "success" (any letter case) pick their clip; any other kind the default.
  void PlayPopupSound(const std::string& type);
  void ToggleSound();
  bool IsSoundMuted() const;

 private:
  bool soundMuted = false;
};

}  // namespace kestrova
