/*
 * Connects four optional controls to the stored settings. Start fills each control and then
 * attaches its handler. Music changes go through MusicManager, which applies and stores them,
 * while the sound-effect and notification handlers write their preference directly and log the new
 * state.
 */
#include "Scripts/feedback/SettingsPopup.h"

#include "Scripts/feedback/MusicManager.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {
namespace {

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

}  // namespace

void SettingsPopup::Start() {
  // Each control gets its value before its handler, so opening the popup stores nothing.
  if (MusicManager* music = MusicManager::Instance.get()) {
    // The toggle means "music on", the opposite of mute, so the value is negated here and again in
    // OnMusicToggleChanged: unmuted music shows a ticked toggle, and unticking it calls
    // ToggleMute(true).
    if (musicToggle) musicToggle->SetIsOnWithoutNotify(!music->IsMuted());
    if (volumeSlider) volumeSlider->SetValueWithoutNotify(music->GetVolume());
  }
  if (musicToggle) musicToggle->onValueChanged.AddListener([this](bool on) { OnMusicToggleChanged(on); });
  if (volumeSlider) volumeSlider->onValueChanged.AddListener([this](float v) { OnVolumeChanged(v); });
  if (soundEffectToggle) {
    // A missing key reads as 1, so sound effects start switched on.
    soundEffectToggle->SetIsOnWithoutNotify(Prefs().GetInt(SoundEffectPrefKey, 1) == 1);
    soundEffectToggle->onValueChanged.AddListener([this](bool on) { OnSoundEffectToggleChanged(on); });
  }
  if (notificationToggle) {
    notificationToggle->SetIsOnWithoutNotify(Prefs().GetInt(NotificationEnabledKey, 1) == 1);
    notificationToggle->onValueChanged.AddListener([this](bool on) { OnNotificationToggleChanged(on); });
  }
}

void SettingsPopup::OnMusicToggleChanged(bool isOn) {
  if (MusicManager* music = MusicManager::Instance.get()) music->ToggleMute(!isOn);
}

void SettingsPopup::OnVolumeChanged(float value) {
  if (MusicManager* music = MusicManager::Instance.get()) music->SetVolume(value);
}

void SettingsPopup::OnSoundEffectToggleChanged(bool isOn) {
  // SoundManager and UIClickSoundManager read this same key each time they play, so the change
  // reaches the next sound without any call to them.
  Prefs().SetInt(SoundEffectPrefKey, isOn ? 1 : 0);
  Prefs().Save();
  LogInfo(std::string("Sound Effect toggled: ") + TrueFalse(isOn));
}

void SettingsPopup::OnNotificationToggleChanged(bool isOn) {
  Prefs().SetInt(NotificationEnabledKey, isOn ? 1 : 0);
  Prefs().Save();
  LogInfo(std::string("Notification toggled: ") + TrueFalse(isOn));
}

}  // namespace kestrova
