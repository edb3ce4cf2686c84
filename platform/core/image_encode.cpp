/*
 * Turns a texture's pixels into PNG bytes in memory: stb hands the encoded data to Append, which
 * adds it to the string that EncodePng returns.
 */
#include "platform/core/image_encode.h"

#include <stb_image_write.h>

namespace kestrova {
namespace {

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string EncodePng(const Texture& texture) {
  const size_t need = static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4;
  // stb gets a bare pointer without a length, so a short pixel buffer must be refused here.
  if (texture.width <= 0 || texture.height <= 0 || texture.rgba.size() < need) return {};
  std::string out;
  if (!stbi_write_png_to_func(Append, &out, texture.width, texture.height, 4, texture.rgba.data(),
                              texture.width * 4))
    return {};
  return out;
}

}  // namespace kestrova
