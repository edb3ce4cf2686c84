// Encodes a Texture of RGBA8 pixels as PNG bytes.
#pragma once

#include <string>

#include "platform/ui.h"

namespace kestrova {

// The PNG file's bytes; empty when the texture is empty or the encoder fails.
std::string EncodePng(const Texture& texture);

}  // namespace kestrova
