#include "backend/json_text.h"

#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

namespace kestrova::backend {
namespace {

using json = nlohmann::ordered_json;

std::string NlohmannText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Printable ASCII other than the quote and the backslash: the bytes a JSON string holds as they are.
bool Plain(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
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
