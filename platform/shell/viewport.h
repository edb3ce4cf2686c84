// Where the reference screen sits in a window: scaled to fit and centred, with bars on the sides
// that do not match the aspect ratio (letterboxing).
#pragma once

#include "platform/input.h"
#include "platform/ui.h"

namespace kestrova::shell {

struct Viewport {
  float refW = kReferenceShort, refH = kReferenceLong;  // reference units
  float scale = 1;                                      // window units per reference unit
  float offsetX = 0, offsetY = 0;                       // window units

  // The largest centred fit of a refW x refH screen in a windowW x windowH window.
  static Viewport Fit(float refW, float refH, float windowW, float windowH);
  static Viewport Fit(bool landscape, float windowW, float windowH);

  UiPoint ToReference(float windowX, float windowY) const;
  // A rectangle in reference units (absolute, as WorldRect gives) in window units.
  UiRect ToWindow(const UiRect& r) const;
  // The area the reference screen covers, in window units.
  UiRect Area() const { return {offsetX, offsetY, refW * scale, refH * scale}; }
};

}  // namespace kestrova::shell
