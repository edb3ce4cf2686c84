/*
 * Reads a render target into a Texture of tightly packed RGBA bytes, and writes such a Texture to
 * disk as a PNG. Both functions return false on failure and fill `why` when it is not null.
 */
#include "platform/shell/screenshot.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace kestrova::shell {

bool ReadPixels(SDL_Renderer* renderer, const SDL_Rect* area, Texture& out, std::string* why) {
  int w = 0, h = 0;
  if (area) {
    w = area->w;
    h = area->h;
  } else if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  if (w <= 0 || h <= 0) {
    if (why) *why = "nothing to read: the area is empty";
    return false;
  }
  out.width = w;
  out.height = h;
  // Widening before the multiplication keeps the byte count from overflowing int. If the read
  // below fails, `out` is left at the new size, filled with zeros.
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  if (SDL_RenderReadPixels(renderer, area, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  // The screen is opaque; some targets leave the alpha channel undefined.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

bool WritePng(const Texture& image, const std::string& path, std::string* why) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    if (why) *why = "no pixels to write";
    return false;
  }
  // The partial file sits in the same folder, so the rename stays within one filesystem and
  // replaces an existing file in one step. Its mode is set before the rename, while it still has
  // the partial name.
  std::string partial = path + ".part";
  if (!stbi_write_png(partial.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (why) *why = "cannot write " + partial;
    std::remove(partial.c_str());
    return false;
  }
  ::chmod(partial.c_str(), 0600);
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    if (why) *why = "cannot rename " + partial + ": " + ec.message();
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace kestrova::shell
