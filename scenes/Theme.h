// The app's colours, and the rule that keeps its texts readable: every text colour drawn on a
// background colour has a contrast ratio of at least 4.5:1 (relative luminance as the web's
// accessibility guidelines define it). A button's label takes TextOn(its colour), so a light
// button gets dark ink and a dark one light ink. kTextPairs lists every text-on-background pair the
// scenes draw; a new pair goes there, and the theme test checks it.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace kestrova::scenekit {

namespace palette {
inline const Color kBackground = Color::Rgb(18, 22, 38);
inline const Color kPanel = Color::Rgb(32, 38, 62);
inline const Color kAccent = Color::Rgb(255, 184, 28);
inline const Color kText = Color::Rgb(240, 242, 250);
inline const Color kMuted = Color::Rgb(160, 168, 190);
inline const Color kDanger = Color::Rgb(255, 110, 110);
inline const Color kButton = Color::Rgb(58, 82, 214);
// Buttons of lesser weight (steppers, Details, page buttons).
inline const Color kSecondary = Color::Rgb(54, 64, 100);
// Dark ink for labels on light buttons (the accent, the danger red).
inline const Color kInk = Color::Rgb(20, 22, 32);
inline const Color kInputBackground = Color::Rgb(250, 250, 255);
// Dims what is behind a popup; opaque where a panel replaces the whole screen.
inline const Color kDimmer = Color::Rgb(6, 8, 16, 210);
inline const Color kCardIcon = Color::Rgb(48, 56, 88);
}  // namespace palette

// Relative luminance of an opaque colour (its alpha is ignored).
inline double RelativeLuminance(Color c) {
  auto linear = [](float v) {
    double x = std::clamp(static_cast<double>(v), 0.0, 1.0);
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// From 1 (the same) to 21 (black on white); the order of the two does not matter.
inline double ContrastRatio(Color a, Color b) {
  double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

inline constexpr double kMinContrast = 4.5;

// The label colour for a background: the light text, or the dark ink where that reads better.
inline Color TextOn(Color background) {
  return ContrastRatio(palette::kText, background) >= ContrastRatio(palette::kInk, background) ? palette::kText
                                                                                                 : palette::kInk;
}

struct TextPair {
  const char* name;
  Color text;
  Color background;
};

// Every text colour on every background the scenes put it on.
inline const TextPair kTextPairs[] = {
    {"text on background", palette::kText, palette::kBackground},
    {"text on panel", palette::kText, palette::kPanel},
    {"muted on background", palette::kMuted, palette::kBackground},
    {"muted on panel", palette::kMuted, palette::kPanel},
    {"accent on background", palette::kAccent, palette::kBackground},
    {"accent on panel", palette::kAccent, palette::kPanel},
    {"danger on background", palette::kDanger, palette::kBackground},
    {"danger on panel", palette::kDanger, palette::kPanel},
    {"text on a card icon", palette::kText, palette::kCardIcon},
    {"label on button", TextOn(palette::kButton), palette::kButton},
    {"label on secondary button", TextOn(palette::kSecondary), palette::kSecondary},
    {"label on accent button", TextOn(palette::kAccent), palette::kAccent},
    {"label on danger button", TextOn(palette::kDanger), palette::kDanger},
};

}  // namespace kestrova::scenekit
