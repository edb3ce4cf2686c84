/*
 * Chooses a popup clip from a kind string and plays it as a one-shot on sfxSource. The in-memory
 * mute is tested first and the stored setting last, and both must allow the sound.
 */
#include "Scripts/feedback/SoundManager.h"

#include "platform/culture.h"
#include "platform/services.h"

namespace kestrova {

void SoundManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
}

void SoundManager::PlayPopupSound(const std::string& type) {
  if (soundMuted || !sfxSource) return;
  // Invariant casing: a phone with Turkish rules must still read "INFO" as "info".
  const std::string kind = ToLowerInvariant(type);
  // "Warning" becomes "warning" and picks popupWarning; "error" or an empty string falls through
  // to popupDefault. A known kind whose clip is unset stays silent and does not borrow the
  // default.
  std::shared_ptr<const AudioClip> clip = kind == "info"      ? popupInfo
                                          : kind == "warning" ? popupWarning
                                          : kind == "success" ? popupSuccess
                                                              : popupDefault;
  if (clip && Prefs().GetInt(SoundEffectPrefKey, 1) == 1) sfxSource->PlayOneShot(clip);
}

void SoundManager::ToggleSound() { soundMuted = !soundMuted; }

bool SoundManager::IsSoundMuted() const { return soundMuted; }

}  // namespace kestrova
