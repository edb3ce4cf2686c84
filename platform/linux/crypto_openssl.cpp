#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crypto.h"

namespace kestrova {
namespace {

std::string ToHex(const unsigned char* data, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = kHex[data[i] >> 4];
    out[2 * i + 1] = kHex[data[i] & 0x0F];
  }
  return out;
}

void FillRandom(unsigned char* data, size_t size) {
  if (size == 0) return;
  if (RAND_bytes(data, static_cast<int>(size)) == 1) return;
  // OpenSSL's generator failed to seed: ask the kernel directly; without randomness there is no
  // safe identifier or nonce to hand out.
  size_t got = 0;
  while (got < size) {
    ssize_t n = getrandom(data + got, size - got, 0);
    if (n <= 0) std::abort();
    got += static_cast<size_t>(n);
  }
}

}  // namespace

std::string ComputeHMACSHA256Hex(std::string_view message, std::string_view key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  // HMAC() rejects a null key pointer even with length 0.
  static const unsigned char kEmpty = 0;
  const void* keyData = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
  const auto* msgData = message.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(message.data());
  if (!HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()), msgData, message.size(), mac, &macLen))
    return std::string();
  return ToHex(mac, macLen);
}

std::string NewGuidHex() {
  unsigned char b[16];
  FillRandom(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return ToHex(b, sizeof b);
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  FillRandom(b.data(), b.size());
  return ToHex(b.data(), b.size());
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // The length is not secret; the contents are compared without an early exit.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kestrova
