#include "backend/json_text.h"

#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

namespace kestrova::backend {
namespace {

using json = nlohmann::ordered_json;

std::string NlohmannText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

bool PlainByte(unsigned char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = kOnes * 0x80;

// Nonzero when any of the eight bytes of `x` is below `n` (n <= 0x80); which bits are set does not
// tell which byte it was.
constexpr uint64_t AnyByteBelow(uint64_t x, uint8_t n) { return (x - kOnes * n) & ~x & kHighs; }
// Nonzero when any byte is above `n` (n <= 0x7F).
constexpr uint64_t AnyByteAbove(uint64_t x, uint8_t n) { return ((x + kOnes * (0x7F - n)) | x) & kHighs; }
constexpr uint64_t AnyByteIs(uint64_t x, uint8_t n) { return AnyByteBelow(x ^ (kOnes * n), 1); }

// Printable ASCII other than the quote and the backslash: the bytes a JSON string holds as they
// are. Eight bytes at a time, then the rest one by one.
bool Plain(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if (AnyByteBelow(x, 0x20) | AnyByteAbove(x, 0x7E) | AnyByteIs(x, '"') | AnyByteIs(x, '\\')) return false;
  }
  for (; n > 0; ++p, --n)
    if (!PlainByte(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

void JsonTextWriter::Key(std::string_view key) {
  Separate();
  Quoted(key);
  out_ += ':';
  comma_ = false;
}

void JsonTextWriter::Value(std::string_view text) {
  Separate();
  Quoted(text);
  comma_ = true;
}

void JsonTextWriter::Value(int64_t number) {
  Separate();
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, number).ptr;
  out_.append(buf, end);
  comma_ = true;
}

void JsonTextWriter::Number(double number) {
  Separate();
  uint64_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  FormattedNumber& slot = numbers_[(bits * 0x9E3779B97F4A7C15ull) >> 58];
  static_assert(std::tuple_size_v<decltype(numbers_)> == 64, "the slot index takes 6 bits");
  if (!slot.set || slot.bits != bits) {
    slot.text = NlohmannText(json(number));
    slot.bits = bits;
    slot.set = true;
  }
  out_ += slot.text;
  comma_ = true;
}

void JsonTextWriter::Quoted(std::string_view text) {
  if (!Plain(text)) {
    // Escapes and UTF-8 checking (with its replacement rules) are left to nlohmann itself.
    out_ += NlohmannText(json(text));
    return;
  }
  out_ += '"';
  out_ += text;
  out_ += '"';
}

}  // namespace kestrova::backend
