// Screenshots: the pixels of a renderer's target, written as PNG.
#pragma once

#include <string>

#include "platform/ui.h"

struct SDL_Renderer;
struct SDL_Rect;

namespace kestrova::shell {

// Reads `area` (target pixels; null: all of it) of the renderer's current target as RGBA8.
// Call it after drawing and before presenting.
bool ReadPixels(SDL_Renderer* renderer, const SDL_Rect* area, Texture& out, std::string* why);
// Writes the image as a PNG. The file appears complete or not at all (written beside it, then
// renamed), so a reader watching the folder never sees half a file.
bool WritePng(const Texture& image, const std::string& path, std::string* why);

}  // namespace kestrova::shell
