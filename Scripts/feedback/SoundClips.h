// The app's interface sounds, synthesised once in code so that no audio files need shipping:
// short mono clips at 44.1 kHz.
#pragma once

#include <memory>

#include "platform/audio.h"

namespace kestrova::SoundClips {

std::shared_ptr<const AudioClip> PopupDefault();  // "popup_default": a soft rising pop
std::shared_ptr<const AudioClip> PopupInfo();     // "popup_info": a soft blip
std::shared_ptr<const AudioClip> PopupWarning();  // "popup_warning": a low double buzz
std::shared_ptr<const AudioClip> PopupSuccess();  // "popup_success": a three-note chime
std::shared_ptr<const AudioClip> Click();         // "ui_click": a short tick

}  // namespace kestrova::SoundClips
