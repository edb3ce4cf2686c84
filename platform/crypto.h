#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// HMAC-SHA256 of the UTF-8 bytes of `message` under the UTF-8 bytes of `key`, as 64 lowercase
// hexadecimal digits.
std::string ComputeHMACSHA256Hex(std::string_view message, std::string_view key);

// A random GUID (version 4) as 32 lowercase hexadecimal digits, no hyphens.
std::string NewGuidHex();

// `bytes` random bytes from the OS generator, as lowercase hex.
std::string RandomHex(size_t bytes);

// Compares two strings in time independent of where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace kestrova
