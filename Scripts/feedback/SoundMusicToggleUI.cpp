/*
 * Shows the state of the two managers as label text and flips it on a tap. Start writes both
 * labels and then hooks up the Button found on each label's own object. Each toggle handler
 * changes its manager first and rewrites the label afterwards, so the text is taken from the
 * manager's state and no copy is kept here.
 */
#include "Scripts/feedback/SoundMusicToggleUI.h"

#include "Scripts/feedback/MusicManager.h"
#include "Scripts/feedback/SoundManager.h"

namespace kestrova {

void SoundMusicToggleUI::Start() {
  UpdateSoundText();
  UpdateMusicText();
  if (soundToggleText)
    if (Button* b = soundToggleText->gameObject().GetComponent<Button>()) {
      b->onClick.AddListener([this] { ToggleSound(); });
      // Nothing to switch in a scene without popup sounds.
      if (!SoundManager::Instance) b->interactable = false;
    }
  if (musicToggleText)
    if (Button* b = musicToggleText->gameObject().GetComponent<Button>()) b->onClick.AddListener([this] { ToggleMusic(); });
}

void SoundMusicToggleUI::UpdateSoundText() {
  if (!soundToggleText) return;
  SoundManager* sound = SoundManager::Instance.get();
  // The && binds tighter than the ?:, so a null manager makes the condition false and gives "Sound
  // ON".
  soundToggleText->text = sound && sound->IsSoundMuted() ? "Sound OFF" : "Sound ON";
}

void SoundMusicToggleUI::UpdateMusicText() {
  MusicManager* music = MusicManager::Instance.get();
  if (!music || !musicToggleText) return;
  musicToggleText->text = music->IsMuted() ? "Music OFF" : "Music ON";
}

void SoundMusicToggleUI::ToggleSound() {
  SoundManager* sound = SoundManager::Instance.get();
  if (!sound) return;
  sound->ToggleSound();
  UpdateSoundText();
}

void SoundMusicToggleUI::ToggleMusic() {
  MusicManager* music = MusicManager::Instance.get();
  if (!music) return;
  // IsMuted reports the source's current state, so its negation is the new mute; the label must be
  // updated after this call.
  music->ToggleMute(!music->IsMuted());
  UpdateMusicText();
}

}  // namespace kestrova
