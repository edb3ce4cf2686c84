// Plays a click when any of the listed buttons is clicked or any listed toggle changes (by a
// user or by code). Obeys the stored sound-effect setting only.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class UIClickSoundManager : public Component {
 public:
  std::shared_ptr<const AudioClip> clickSound;
  std::vector<Ref<Button>> buttons;
  std::vector<Ref<Toggle>> toggles;

  static constexpr const char* SoundEffectPrefKey = "SoundEffectEnabled";

  void Awake() override;
  void Start() override;

  void PlayClickSound();

 private:
  Ref<AudioSource> audioSource;
};

}  // namespace kestrova
