// Labels that do not fit their box: shrunk, or cut with "…", never wider or taller than the box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/shell/label_fit.h"

namespace kestrova::shell {
namespace {

size_t Chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Every character is half the size wide; a line is the size high. Wrapping breaks anywhere.
MeasureText Monospace(float wrapWidth) {
  return [wrapWidth](const std::string& s, int px) {
    float w = Chars(s) * px * 0.5f;
    if (wrapWidth <= 0 || w <= wrapWidth) return TextExtent{w, static_cast<float>(px)};
    float lines = std::ceil(w / wrapWidth);
    return TextExtent{wrapWidth, lines * px};
  };
}

struct FitCase {
  const char* name;
  std::string text;
  int px, minPx;
  float boxW, boxH, wrap;
  std::string shown;
  int shownPx;
  bool fits;
};

class LabelFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(LabelFitting, ShrinksThenCuts) {
  const FitCase& c = GetParam();
  LabelFit f = FitLabel(c.text, c.px, c.minPx, c.boxW, c.boxH, Monospace(c.wrap));
  EXPECT_EQ(f.text, c.shown);
  EXPECT_EQ(f.pixelSize, c.shownPx);
  EXPECT_EQ(f.fits, c.fits);
  if (f.fits) {
    TextExtent e = Monospace(c.wrap)(f.text, f.pixelSize);
    EXPECT_LE(e.w, c.boxW);
    EXPECT_LE(e.h, std::max(c.boxH, static_cast<float>(f.pixelSize)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelFitting,
    ::testing::Values(
        FitCase{"FitsAsItIs", "Weekly", 20, 20, 100, 24, 0, "Weekly", 20, true},
        FitCase{"OneLineTallerThanItsBoxIsLeftAlone", "Weekly", 30, 30, 100, 20, 0, "Weekly", 30, true},
        // 24 characters of 10 in 100: 9 characters and the ellipsis.
        FitCase{"LongEmailIsCut", "someone.long@example.com", 20, 20, 100, 24, 0, "someone.l…", 20, true},
        FitCase{"CutNeverSplitsACharacter", "ÇığÖşÜçığöşü", 20, 20, 50, 24, 0, "ÇığÖ…", 20, true},
        FitCase{"TrailingSpaceGoesBeforeTheEllipsis", "Daily Ticket Raffle", 20, 20, 70, 24, 0, "Daily…", 20, true},
        // 10 characters at 20 is 100 wide; 80 fits them at 16.
        FitCase{"ShrinksWhenAllowed", "0123456789", 20, 12, 80, 24, 0, "0123456789", 16, true},
        FitCase{"ShrinksToTheSmallestThenCuts", "0123456789", 20, 16, 40, 24, 0, "0123…", 16, true},
        // Wrapped into 100: 30 characters at 20 make 3 lines of 20 in a box of 40; at 13, 2 lines (14 still makes 3).
        FitCase{"WrappedTextShrinksToItsHeight", std::string(30, 'a'), 20, 10, 100, 40, 100, std::string(30, 'a'), 13, true},
        FitCase{"WrappedTextCutAtTheSmallestSize", std::string(30, 'a'), 20, 18, 100, 40, 100,
                std::string(21, 'a') + "…", 18, true},
        FitCase{"NothingFitsAtAll", "Join", 20, 20, 4, 24, 0, "J…", 20, false},
        FitCase{"OneCharacterIsKept", "ⓘ", 40, 40, 4, 24, 0, "ⓘ", 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::shell
