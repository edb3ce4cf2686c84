// Random identifiers, issued passwords and password hashes for the stand-in backend.
// Randomness comes from OpenSSL's CSPRNG; password hashes are PBKDF2-HMAC-SHA256 with a random
// salt, stored as "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>" so that the iteration count
// can change without invalidating older hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::backend {

// `bytes` random bytes as lowercase hex (the platform's generator).
std::string RandomHexToken(size_t bytes);

// `length` characters drawn uniformly from `alphabet` (rejection sampling, no modulo bias).
std::string RandomFromAlphabet(std::string_view alphabet, size_t length);

// Letters and digits that cannot be mistaken for one another (no 0/O/o, 1/I/l).
inline constexpr std::string_view kPasswordAlphabet =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
// Upper-case letters and digits without look-alikes, for referral codes.
inline constexpr std::string_view kRefCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

inline constexpr int kDefaultPasswordIterations = 600000;

// Hash of `password` with a fresh 16-byte salt; "" if OpenSSL fails.
std::string HashPassword(std::string_view password, int iterations);
// True when `password` matches `stored` (constant-time comparison of the derived key).
bool VerifyPassword(std::string_view password, std::string_view stored);

// Comparison whose time does not depend on where the strings differ (the platform's).
bool SecretEquals(std::string_view a, std::string_view b);

}  // namespace kestrova::backend
