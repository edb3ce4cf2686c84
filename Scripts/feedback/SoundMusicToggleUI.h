// Two text buttons: "Sound ON"/"Sound OFF" flips the scene's popup-sound switch (not stored) and
// "Music ON"/"Music OFF" the current area's music mute (stored). Each label sits on the object
// of the button the user taps. In a scene without a sound manager the Sound button reads
// "Sound ON" and cannot be tapped; without a music manager the Music label keeps its scene text.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class SoundMusicToggleUI : public Component {
 public:
  Ref<Text> soundToggleText;
  Ref<Text> musicToggleText;

  void Start() override;

 private:
  void UpdateSoundText();
  void UpdateMusicText();
  void ToggleSound();
  void ToggleMusic();
};

}  // namespace kestrova
