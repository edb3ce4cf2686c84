// Number formats of the invariant culture and of the device's culture (a setting).
#pragma once

#include <string>

namespace kestrova {

struct Culture {
  std::string name = "invariant";
  char decimalSeparator = '.';
  char groupSeparator = ',';
  std::string dateOrder = "MDY";  // order of day, month and year in short dates
  char dateSeparator = '/';
  char timeSeparator = ':';

  static const Culture& Invariant();
  // Known names: "invariant", "en-US", "tr-TR", "de-DE", "fr-FR". Unknown names give nullptr.
  static const Culture* Find(const std::string& name);
};

// Fixed-point with `decimals` digits ("F1", "F4"), halves away from zero, no grouping.
std::string FormatFixed(double value, int decimals, const Culture& culture);
// The custom pattern "0.####" with up to `maxDecimals` digits, trailing zeros dropped.
std::string FormatOptionalDecimals(double value, int maxDecimals, const Culture& culture);
// The general format with at most `significantDigits` significant digits ("G7"): fixed notation
// while the decimal exponent e holds -5 < e < significantDigits, otherwise "1.5E+07"; trailing
// zeros dropped, no grouping.
std::string FormatGeneral(double value, int significantDigits, const Culture& culture);

// Upper- and lower-casing under invariant rules (Unicode's simple mappings, no language's own:
// 'i' stays 'I', never 'İ'; bytes that are not UTF-8 are kept), and a case-insensitive compare of
// ASCII letters, so a device with Turkish casing still matches server texts.
std::string ToUpperInvariant(std::string text);
std::string ToLowerInvariant(std::string text);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
// Trims ASCII and Unicode-blank white space at both ends.
std::string Trim(const std::string& text);

}  // namespace kestrova
