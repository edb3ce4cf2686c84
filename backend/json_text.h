// A JSON text written straight into one string, for replies too large to build as a json tree
// first. The bytes are the ones nlohmann prints for the same document with
// dump(-1, ' ', false, error_handler_t::replace) (see SendJson): no spaces, members in the order
// they are written, strings unescaped beyond what JSON needs (ensure_ascii off), invalid UTF-8
// replaced by U+FFFD, and numbers in nlohmann's own format.
//
// The writer does not check the document's shape: the caller pairs every Begin with its End and
// writes one value after each Key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::backend {

class JsonTextWriter {
 public:
  // `reserve`: the expected size of the text, so that it is allocated once.
  explicit JsonTextWriter(size_t reserve = 0) { out_.reserve(reserve); }

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view key);

  void Value(std::string_view text);
  void Value(const char* text) { Value(std::string_view(text)); }
  void Value(int64_t number);
  void Value(int number) { Value(static_cast<int64_t>(number)); }
  void Value(bool) = delete;  // would print as a number
  // A floating-point number, e.g. 100.0, 0.5 or 1e-06; null when not finite.
  void Number(double number);

  template <class T>
  void Member(std::string_view key, const T& value) {
    Key(key);
    Value(value);
  }

  const std::string& text() const { return out_; }
  std::string Take() && { return std::move(out_); }

 private:
  void Separate() {
    if (comma_) out_ += ',';
  }
  void Open(char bracket) {
    Separate();
    out_ += bracket;
    comma_ = false;
  }
  void Close(char bracket) {
    out_ += bracket;
    comma_ = true;
  }
  void Quoted(std::string_view text);

  // Numbers as nlohmann formats them, by bit pattern; a reply repeats few distinct amounts.
  struct FormattedNumber {
    uint64_t bits = 0;
    bool set = false;
    std::string text;
  };

  std::string out_;
  bool comma_ = false;  // a value precedes in the current array or object
  std::array<FormattedNumber, 64> numbers_;
};

}  // namespace kestrova::backend
