// The text form of a USDT balance: "0.####" in the invariant culture.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

class FormatHelper {
 public:
  // A 32-bit float balance is first taken at seven significant digits.
  static std::string FormatBalance(float value);
  // A decimal balance, given as its exact decimal text ("1234.5678"); also takes a double, whose
  // shortest round-trip text is used as the exact value.
  static std::string FormatBalance(double value);
  static std::string FormatBalanceDecimal(std::string_view decimalText);
};

}  // namespace kestrova
