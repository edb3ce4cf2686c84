// The app's two background-music loops, composed here and synthesised once in code (no audio
// files ship): mono clips at 22.05 kHz whose end runs straight into their start.
#pragma once

#include <memory>

#include "platform/audio.h"

namespace kestrova::MusicClips {

std::shared_ptr<const AudioClip> MainMenu();    // "music_main": a calm arpeggiated loop, 19.2 s
std::shared_ptr<const AudioClip> FlappyGame();  // "music_flappy": a bouncy chiptune loop, 13.7 s

}  // namespace kestrova::MusicClips
