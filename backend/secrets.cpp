/*
 * Makes random tokens and passwords, and derives and checks password hashes through OpenSSL.
 * HashPassword packs the iteration count, salt and derived key into one string; VerifyPassword
 * takes the three back out, derives again with the same inputs and compares. A failed random draw
 * or derivation shows as an empty string or as false, not as an exception.
 */
#include "backend/secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "platform/crypto.h"

namespace kestrova::backend {
namespace {

std::string ToHex(const unsigned char* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0xf]);
  }
  return out;
}

// An empty string decodes to no bytes and succeeds, so the caller checks for emptiness where it
// matters. The end pointer is compared as well because from_chars stops quietly at a bad second
// digit: "4g" would otherwise read as 4.
bool FromHex(std::string_view hex, std::vector<unsigned char>& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
    if (r.ec != std::errc() || r.ptr != hex.data() + i + 2) return false;
    out.push_back(static_cast<unsigned char>(v));
  }
  return true;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out, size_t outLen) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(outLen), out) == 1;
}

}  // namespace

std::string RandomHexToken(size_t bytes) { return kestrova::RandomHex(bytes); }

std::string RandomFromAlphabet(std::string_view alphabet, size_t length) {
  if (alphabet.empty() || alphabet.size() > 256) return {};
  // With the 56 characters of kPasswordAlphabet, 256 % 56 is 32 and the limit 224, so each
  // character answers to exactly 4 byte values. With 32 characters the limit is 256 and no byte is
  // rejected.
  const unsigned limit = 256 - (256 % alphabet.size());  // accept bytes below this only
  std::string out;
  unsigned char buf[64];
  while (out.size() < length) {
    if (RAND_bytes(buf, sizeof buf) != 1) return {};
    for (unsigned char b : buf) {
      if (b >= limit) continue;
      out.push_back(alphabet[b % alphabet.size()]);
      if (out.size() == length) break;
    }
  }
  return out;
}

std::string HashPassword(std::string_view password, int iterations) {
  if (iterations < 1) return {};
  std::vector<unsigned char> salt(16);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
  unsigned char key[32];
  if (!Derive(password, salt, iterations, key, sizeof key)) return {};
  return "pbkdf2_sha256$" + std::to_string(iterations) + "$" + ToHex(salt.data(), salt.size()) +
         "$" + ToHex(key, sizeof key);
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  // pbkdf2_sha256$<iterations>$<salt>$<hash>
  constexpr std::string_view prefix = "pbkdf2_sha256$";
  if (stored.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = stored.substr(prefix.size());
  size_t a = rest.find('$');
  if (a == std::string_view::npos) return false;
  size_t b = rest.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  int iterations = 0;
  auto r = std::from_chars(rest.data(), rest.data() + a, iterations);
  // The pointer check refuses trailing characters such as "600000x", and the upper bound caps the
  // work one stored string can demand.
  if (r.ec != std::errc() || r.ptr != rest.data() + a || iterations < 1 || iterations > 10000000)
    return false;
  std::vector<unsigned char> salt, expected;
  if (!FromHex(rest.substr(a + 1, b - a - 1), salt) || !FromHex(rest.substr(b + 1), expected) ||
      expected.empty() || expected.size() > 64)
    return false;
  // The derived length follows the stored hash, so hashes of 1 to 64 bytes can be checked, not
  // just the 32 that HashPassword writes.
  std::vector<unsigned char> actual(expected.size());
  if (!Derive(password, salt, iterations, actual.data(), actual.size())) return false;
  return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

bool SecretEquals(std::string_view a, std::string_view b) { return ConstantTimeEquals(a, b); }

}  // namespace kestrova::backend
