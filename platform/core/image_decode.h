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

// Interlaced PNGs arrive in passes over the whole image, so they are decoded at full size first;
// larger ones are refused by DecodeImageScaled.
inline constexpr long long kMaxInterlacedPixels = 1024LL * 1024LL;

// A PNG or JPEG decoded straight to at most maxWidth x maxHeight pixels (aspect kept, never
// enlarged; 0 leaves that side free), averaging whole-number boxes of pixels. Memory is the
// output plus a row of the full-size image, whatever the image's size (interlaced PNGs aside).
DecodedImage DecodeImageScaled(std::string_view bytes, int maxWidth, int maxHeight, std::string name = {});

// A sprite over the whole texture, pivot at its centre.
std::shared_ptr<Sprite> SpriteFromTexture(std::shared_ptr<Texture> texture);

}  // namespace kestrova
