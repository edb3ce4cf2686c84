/*
 * Adds its own AudioSource in Awake, then in Start attaches one click handler to each listed
 * button and toggle that is set. Handlers reach this component through a Ref and test it before
 * playing, since a control may outlive it.
 */
#include "Scripts/feedback/UIClickSoundManager.h"

#include "platform/services.h"

namespace kestrova {

void UIClickSoundManager::Awake() {
  AudioSource* source = gameObject().AddComponent<AudioSource>();
  source->playOnAwake = false;
  audioSource = source;
}

void UIClickSoundManager::Start() {
  Ref<UIClickSoundManager> self = this;
  for (auto& button : buttons)
    if (button) button->onClick.AddListener([self] {
        if (self) self->PlayClickSound();
      });
  for (auto& toggle : toggles)
    if (toggle) toggle->onValueChanged.AddListener([self](bool) {
        if (self) self->PlayClickSound();
      });
}

void UIClickSoundManager::PlayClickSound() {
  // The setting is read for each click, with a missing key counting as on.
  if (clickSound && audioSource && Prefs().GetInt(SoundEffectPrefKey, 1) == 1) audioSource->PlayOneShot(clickSound);
}

}  // namespace kestrova
