#include "Scripts/session/FormatHelper.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace kestrova {

namespace {

constexpr int kMaxDecimals = 4;
// Far beyond what a double (about 1e308) or a decimal balance holds.
constexpr int kMaxExponent = 1000;

// Splits a decimal text ("-12.5", "1.25e-05", "3") into sign, digits and the position of the
// decimal point in those digits. Returns false for anything else.
bool SplitDecimal(std::string_view text, bool& negative, std::string& digits, int& pointAt) {
  negative = false;
  digits.clear();
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int point = -1;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c == '.') {
      if (point >= 0) return false;
      point = static_cast<int>(digits.size());
    } else if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  if (point < 0) point = static_cast<int>(digits.size());
  if (i < text.size()) {
    const char* at = text.data() + i + 1;
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+' (and must not then take a '-').
    if (at < end && *at == '+' && ++at < end && *at == '-') return false;
    int exp = 0;
    auto [p, ec] = std::from_chars(at, end, exp);
    // The exponent is a count of zeros to write out: one beyond any balance is refused.
    if (ec != std::errc() || p != end || exp > kMaxExponent || exp < -kMaxExponent) return false;
    point += exp;
  }
  pointAt = point;
  return true;
}

std::string ApplyPattern(std::string_view text) {
  bool negative;
  std::string digits;
  int point;
  if (!SplitDecimal(text, negative, digits, point)) return "0";
  // Integer and fraction digits of the exact value.
  std::string integer, fraction;
  if (point <= 0) {
    integer = "0";
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    integer = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    integer = digits.substr(0, point);
    fraction = digits.substr(point);
  }
  // Round at the fourth decimal, halves away from zero.
  bool up = fraction.size() > kMaxDecimals && fraction[kMaxDecimals] >= '5';
  if (fraction.size() > kMaxDecimals) fraction.resize(kMaxDecimals);
  if (up) {
    std::string all = integer + fraction;
    int k = static_cast<int>(all.size()) - 1;
    while (k >= 0 && all[k] == '9') all[k--] = '0';
    if (k < 0)
      all.insert(all.begin(), '1');
    else
      ++all[k];
    integer = all.substr(0, all.size() - fraction.size());
    fraction = all.substr(all.size() - fraction.size());
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  size_t firstNonZero = integer.find_first_not_of('0');
  integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
  bool zero = integer == "0" && fraction.empty();
  std::string out = (negative && !zero) ? "-" : "";
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

std::string FormatHelper::FormatBalance(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "∞" : "-∞");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(value));  // seven significant digits
  return ApplyPattern(buf);
}

std::string FormatHelper::FormatBalance(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "∞" : "-∞");
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ApplyPattern(std::string_view(buf, ec == std::errc() ? end - buf : 0));
}

std::string FormatHelper::FormatBalanceDecimal(std::string_view decimalText) { return ApplyPattern(decimalText); }

}  // namespace kestrova
