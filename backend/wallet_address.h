// The stand-in's wallet address format and its money texts.
//
// An address is 40 characters: "ksv1", 32 lowercase hexadecimal digits (128 random bits) and a
// check of 4 lowercase hexadecimal digits, the first two bytes of SHA-256 over the 36 characters
// before it. A mistyped or cut address fails the check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::backend {

inline constexpr std::string_view kAddressPrefix = "ksv1";
inline constexpr size_t kAddressLength = 40;

std::string NewWalletAddress();
bool ValidWalletAddress(std::string_view address);

// A decimal amount in micro-units: digits with at most one '.' or ',' as the decimal separator and
// at most `maxDecimals` decimals; no sign, group separators, exponent or white space inside.
// nullopt for anything else and for amounts beyond 10^12 units.
std::optional<int64_t> ParseAmountMicro(std::string_view text, int maxDecimals);

// Micro-units as a decimal text with at least two decimals: 12500000 -> "12.50",
// 123456 -> "0.123456", -5000000 -> "-5.00".
std::string MicroText(int64_t micro);

}  // namespace kestrova::backend
