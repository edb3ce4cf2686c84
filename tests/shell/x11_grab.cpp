// What the X server shows in an SDL window, read back with XGetImage on SDL's own connection (so
// the read comes after everything the window sent before it). Xlib's names clash with the
// engine's, so it lives apart.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <vector>

namespace kestrova::shell {

// The rectangle (x, y, w, h) of the window, in its pixels, as RGB rows.
bool ReadWindowPixels(SDL_Window* window, int x0, int y0, int w, int h, std::vector<unsigned char>& rgb) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, info.info.x11.window, &a) || w <= 0 || h <= 0 || x0 < 0 || y0 < 0 ||
      x0 + w > a.width || y0 + h > a.height)
    return false;
  XImage* img = XGetImage(d, info.info.x11.window, x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  rgb.resize(static_cast<size_t>(w) * h * 3);
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    unsigned long v = (pixel & mask) >> std::countr_zero(mask);
    return static_cast<int>(v * 255 / (mask >> std::countr_zero(mask)));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned char* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      out[0] = static_cast<unsigned char>(channel(p, img->red_mask));
      out[1] = static_cast<unsigned char>(channel(p, img->green_mask));
      out[2] = static_cast<unsigned char>(channel(p, img->blue_mask));
    }
  XDestroyImage(img);
  return true;
}

}  // namespace kestrova::shell
