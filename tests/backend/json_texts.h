// Texts and amounts that JSON writers get wrong, and nlohmann's reply bytes for a document: what
// the backend's own JSON text must match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova::backend::testing {

// The bytes SendJson answers for `doc`.
inline std::string NlohmannReply(const nlohmann::ordered_json& doc) {
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

inline const std::vector<std::string>& TrickyTexts() {
  static const std::vector<std::string> texts = {
      "",
      "plain text / with a slash",
      "a \"quoted\" word",
      "back\\slash",
      "line\nbreak",
      "tab\tcr\rff\fbs\b",
      "control \x01 and \x1f",
      "delete \x7f",
      "İğüşçö ĞÜŞÇÖ",
      "emoji 😀🎉",
      "invalid \xff byte",
      "cut at the end \xc4",
      "cut in the middle \xe2\x82 here",
      "overlong \xc0\xaf",
      "surrogate \xed\xa0\x80",
      std::string("nul \0 inside", 12),
  };
  return texts;
}

// Micro-units amounts: zero, the smallest, fractions, whole numbers, huge and negative ones.
inline const std::vector<int64_t>& TrickyAmountsMicro() {
  static const std::vector<int64_t> amounts = {
      0, 1, 500000, 100000000, 12345678, 9000000000000000, INT64_MAX, -1, -2500000,
  };
  return amounts;
}

}  // namespace kestrova::backend::testing
