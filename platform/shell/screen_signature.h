// A fingerprint of what the screen would show: every shown object's rectangle and the state of
// its widgets (colours, texts, images, values, focus, selection, the caret's blink), folded into
// one number. Two frames with the same fingerprint draw the same pixels, so the shell can skip
// drawing a frame in which nothing changed. Much cheaper than drawing: one walk of the tree.
#pragma once

#include <cstdint>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova::shell {

uint64_t ScreenSignature(const Engine& engine, const Selectable* pressed, double unscaledTime);

}  // namespace kestrova::shell
