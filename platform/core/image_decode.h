// Decodes downloaded image bytes (PNG or JPEG) into a Texture of RGBA8 pixels.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace kestrova {

struct DecodedImage {
  std::shared_ptr<Texture> texture;  // null on failure
  std::string error;                 // why, when texture is null
};

// Images larger than this many pixels are refused rather than decoded (a hostile or broken
// server must not make the app allocate gigabytes).
inline constexpr long long kMaxDecodedPixels = 4096LL * 4096LL;

// Never throws; any bytes that are not a readable PNG or JPEG give an error.
DecodedImage DecodeImage(std::string_view bytes, std::string name = {});

// A sprite over the whole texture, pivot at its centre.
std::shared_ptr<Sprite> SpriteFromTexture(std::shared_ptr<Texture> texture);

}  // namespace kestrova
