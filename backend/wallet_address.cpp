#include "backend/wallet_address.h"

#include <openssl/sha.h>

#include "backend/secrets.h"

namespace kestrova::backend {
namespace {

std::string Check(std::string_view body) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 2; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string NewWalletAddress() {
  std::string body = std::string(kAddressPrefix) + RandomHexToken(16);
  return body + Check(body);
}

bool ValidWalletAddress(std::string_view address) {
  if (address.size() != kAddressLength || !address.starts_with(kAddressPrefix)) return false;
  for (char c : address.substr(kAddressPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return Check(address.substr(0, kAddressLength - 4)) == address.substr(kAddressLength - 4);
}

std::optional<int64_t> ParseAmountMicro(std::string_view text, int maxDecimals) {
  int64_t whole = 0, frac = 0;
  int intDigits = 0, fracDigits = 0;
  bool separator = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (separator) {
        if (++fracDigits > maxDecimals || fracDigits > 6) return std::nullopt;
        frac = frac * 10 + (c - '0');
      } else {
        if (++intDigits > 12) return std::nullopt;
        whole = whole * 10 + (c - '0');
      }
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      return std::nullopt;
    }
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  for (int i = fracDigits; i < 6; ++i) frac *= 10;
  return whole * 1000000 + frac;
}

std::string MicroText(int64_t micro) {
  const bool negative = micro < 0;
  const uint64_t m = negative ? 0 - static_cast<uint64_t>(micro) : static_cast<uint64_t>(micro);
  std::string frac = std::to_string(m % 1000000);
  frac.insert(frac.begin(), 6 - frac.size(), '0');
  while (frac.size() > 2 && frac.back() == '0') frac.pop_back();
  return (negative ? "-" : "") + std::to_string(m / 1000000) + "." + frac;
}

}  // namespace kestrova::backend
