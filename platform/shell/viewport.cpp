/*
 * Fits a reference screen into a window at one uniform scale, centred, and converts points and
 * rectangles between the two.
 */
#include "platform/shell/viewport.h"

#include <algorithm>

namespace kestrova::shell {

Viewport Viewport::Fit(float refW, float refH, float windowW, float windowH) {
  Viewport v;
  v.refW = refW;
  v.refH = refH;
  if (refW <= 0 || refH <= 0 || windowW <= 0 || windowH <= 0) {
    v.scale = 0;
    return v;
  }
  // The tighter axis decides: a 1000x500 reference in a 1000x700 window gets scale min(1, 1.4) =
  // 1, offsetX 0 and offsetY 100.
  v.scale = std::min(windowW / refW, windowH / refH);
  v.offsetX = (windowW - refW * v.scale) / 2;
  v.offsetY = (windowH - refH * v.scale) / 2;
  return v;
}

Viewport Viewport::Fit(bool landscape, float windowW, float windowH) {
  return landscape ? Fit(kReferenceLong, kReferenceShort, windowW, windowH)
                   : Fit(kReferenceShort, kReferenceLong, windowW, windowH);
}

UiPoint Viewport::ToReference(float windowX, float windowY) const {
  // A collapsed window maps everything far outside the screen, so nothing is hit.
  if (scale <= 0) return {-1e9f, -1e9f};
  // Undoes ToWindow; a point in the bars comes out negative or beyond the reference size.
  return {(windowX - offsetX) / scale, (windowY - offsetY) / scale};
}

UiRect Viewport::ToWindow(const UiRect& r) const {
  return {offsetX + r.x * scale, offsetY + r.y * scale, r.w * scale, r.h * scale};
}

}  // namespace kestrova::shell
