#include "platform/shell/label_fit.h"

#include <algorithm>
#include <vector>

namespace kestrova::shell {

namespace {

const std::string kEllipsis = "\u2026";

bool Fits(const TextExtent& e, float boxW, float boxH, float lineH) {
  // Half a unit of slack for rounding in the measurement.
  return e.w <= boxW + 0.5f && e.h <= std::max(boxH, lineH) + 0.5f;
}

// Byte offsets where characters start (and the end), so a cut never splits one.
std::vector<size_t> CharStarts(const std::string& s) {
  std::vector<size_t> out;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  out.push_back(s.size());
  return out;
}

std::string Cut(const std::string& text, const std::vector<size_t>& starts, size_t chars) {
  std::string head = text.substr(0, starts[chars]);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\n')) head.pop_back();
  return head + kEllipsis;
}

}  // namespace

LabelFit FitLabel(const std::string& text, int pixelSize, int minPixelSize, float boxW, float boxH,
                  const MeasureText& measure, const std::function<float(int pixelSize)>& lineHeightOf) {
  LabelFit out{text, pixelSize, true};
  if (text.empty() || pixelSize <= 0) return out;
  auto lineHeight = [&](int px) { return lineHeightOf ? lineHeightOf(px) : measure("Ag", px).h; };
  if (Fits(measure(text, pixelSize), boxW, boxH, lineHeight(pixelSize))) return out;

  // Shrink: the largest size that fits, by halving the range.
  const int smallest = std::clamp(minPixelSize, 1, pixelSize);
  if (smallest < pixelSize) {
    int lo = smallest, hi = pixelSize - 1, best = 0;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (Fits(measure(text, mid), boxW, boxH, lineHeight(mid))) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (best > 0) {
      out.pixelSize = best;
      return out;
    }
    out.pixelSize = smallest;
  }

  // Cut: the most characters that fit with the ellipsis after them.
  const int px = out.pixelSize;
  const float lineH = lineHeight(px);
  const std::vector<size_t> starts = CharStarts(text);
  if (starts.size() <= 2) {  // one character: nothing to cut
    out.fits = false;
    return out;
  }
  size_t lo = 1, hi = starts.size() - 2, best = 0;  // characters kept; all of them did not fit
  while (lo <= hi && hi < starts.size()) {
    size_t mid = (lo + hi) / 2;
    if (Fits(measure(Cut(text, starts, mid), px), boxW, boxH, lineH)) {
      best = mid;
      lo = mid + 1;
    } else {
      if (mid == 0) break;
      hi = mid - 1;
    }
  }
  if (best == 0) {
    out.text = Cut(text, starts, std::min<size_t>(1, starts.size() - 1));
    out.fits = false;
    return out;
  }
  out.text = Cut(text, starts, best);
  return out;
}

}  // namespace kestrova::shell
