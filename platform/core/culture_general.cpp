/*
 * Writes a double with a limited number of significant digits, in plain or scientific notation,
 * using the culture's decimal separator. snprintf does the rounding; its digits and exponent are
 * then taken apart and laid out again.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/culture.h"

namespace kestrova {

std::string FormatGeneral(double value, int significantDigits, const Culture& culture) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (significantDigits < 1) significantDigits = 1;
  if (significantDigits > 17) significantDigits = 17;
  // Negative zero compares equal to 0 too, so it loses its sign.
  if (value == 0) return "0";

  // Round to the significant digits first; the exponent is that of the rounded value.
  char buf[64];
  // %e puts one digit before the point, hence the minus 1. Rounding can carry: 9.96 to 2 digits
  // gives 1.0e+01, exponent 1.
  std::snprintf(buf, sizeof buf, "%.*e", significantDigits - 1, value);
  std::string s = buf;
  size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string mantissa = s.substr(0, e);
  bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char ch : mantissa)
    if (ch != '.') digits += ch;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  // 0.0001 stays plain, while 0.00001 becomes 1E-05.
  if (exponent > -5 && exponent < significantDigits) {
    if (exponent < 0) {
      out = "0";
      out += culture.decimalSeparator;
      // 0.00123 has exponent -3, so two zeros precede 123.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      size_t intLen = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= intLen) {
        // Puts back zeros stripped above: 1200 has digits 12 and intLen 4.
        out = digits + std::string(intLen - digits.size(), '0');
      } else {
        out = digits.substr(0, intLen);
        out += culture.decimalSeparator;
        out += digits.substr(intLen);
      }
    }
  } else {
    out = digits.substr(0, 1);
    if (digits.size() > 1) {
      out += culture.decimalSeparator;
      out += digits.substr(1);
    }
    out += exponent < 0 ? "E-" : "E+";
    int a = exponent < 0 ? -exponent : exponent;
    if (a < 10) out += '0';
    out += std::to_string(a);
  }
  return negative ? "-" + out : out;
}

}  // namespace kestrova
