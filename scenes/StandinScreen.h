// Pieces of the screens whose own components come later: a canvas with a header title, and a
// plain popup with a title and a close button. The later screens replace these builders.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"

namespace kestrova::scenes {

// The scene's canvas with a header showing `title`.
GameObject* ScreenCanvas(Engine& e, const std::string& title);

// A hidden popup under `canvas` covering the screen above the navigation bar, with `title` and a
// close button ("CloseButton") that runs `onClose`.
GameObject* SimplePopup(Engine& e, GameObject* canvas, const std::string& name, const std::string& title,
                        std::function<void()> onClose);

}  // namespace kestrova::scenes
