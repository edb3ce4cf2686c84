// Fitting a label into its box, so that a text too long for it never runs over its neighbours:
// it shrinks (down to a smallest size) and, if it still does not fit, is cut at a character and
// ends with "…". Measuring is the caller's (the renderer measures with its fonts; tests with a
// simple rule), in the same units as the box.
#pragma once

#include <functional>
#include <string>

namespace kestrova::shell {

struct TextExtent {
  float w = 0, h = 0;
};
// The size of `text` drawn at `pixelSize`: one line (breaking only at newlines) when not wrapping,
// else wrapped at the box's width.
using MeasureText = std::function<TextExtent(const std::string& text, int pixelSize)>;

struct LabelFit {
  std::string text;
  int pixelSize = 0;
  bool fits = true;  // false: not even one character and "…" fit at the smallest size
};

// `minPixelSize` at or above `pixelSize` turns shrinking off. A text fits when it is no wider
// than the box and no taller than the box or one line, whichever is more (a line of text in a
// box a little shorter than its line is not cut).
// `lineHeight` gives the height of one line at a size; without it, a measured "Ag" stands in.
LabelFit FitLabel(const std::string& text, int pixelSize, int minPixelSize, float boxW, float boxH,
                  const MeasureText& measure, const std::function<float(int pixelSize)>& lineHeight = {});

}  // namespace kestrova::shell
