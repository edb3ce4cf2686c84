/*
 * Decodes a whole image at full size with stb_image and wraps textures as sprites. DecodeImage
 * reads the header first, so an oversized image is turned away before its pixels are allocated.
 */
#include "platform/core/image_decode.h"

#include <climits>
#include <cstring>

#include <stb_image.h>

namespace kestrova {

DecodedImage DecodeImage(std::string_view bytes, std::string name) {
  DecodedImage out;
  if (bytes.empty()) {
    out.error = "empty image data";
    return out;
  }
  // The decoder takes its length as an int, so a longer buffer would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    out.error = "image data too large";
    return out;
  }
  auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    const char* why = stbi_failure_reason();
    out.error = std::string("unreadable image: ") + (why ? why : "unknown format");
    return out;
  }
  // Widened so the product can't overflow. 4096 x 4096 just passes and 4097 x 4096 is refused.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxDecodedPixels) {
    out.error = "image too large: " + std::to_string(w) + "x" + std::to_string(h);
    return out;
  }
  // The final 4 forces RGBA output whatever `comp` reports, which the buffer size below relies on.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    out.error = std::string("unreadable image: ") + (why ? why : "decode failed");
    return out;
  }
  auto tex = std::make_shared<Texture>();
  tex->width = w;
  tex->height = h;
  tex->name = std::move(name);
  tex->rgba.resize(static_cast<size_t>(w) * h * 4);
  std::memcpy(tex->rgba.data(), pixels, tex->rgba.size());
  stbi_image_free(pixels);
  out.texture = std::move(tex);
  return out;
}

std::shared_ptr<Sprite> SpriteFromTexture(std::shared_ptr<Texture> texture) {
  if (!texture) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = texture->name;
  sprite->texture = std::move(texture);
  return sprite;
}

}  // namespace kestrova
