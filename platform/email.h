// The e-mail address parser. It recognises one plain address and nothing else (no name, no list), so
// a caller can accept a text exactly when the parser's address equals it.
//
// The subset accepted, after white space at both ends is dropped:
//   local-part "@" domain
//   local-part: 1 to 64 bytes of letters, digits and ! # $ % & ' * + - / = ? ^ _ ` { | } ~,
//               with single dots between them (no leading, trailing or double dot);
//   domain:     2 or more labels joined by single dots, at most 253 bytes; a label is 1 to 63
//               letters, digits and hyphens, neither starting nor ending with a hyphen; the last
//               label is not all digits;
//   the whole address at most 254 bytes.
// Refused: display names and angle brackets ("Ann <a@b.com>"), quoted local parts, comments,
// address literals ("a@[10.0.0.1]"), groups and lists, blanks inside, and any byte outside ASCII.
// Letter case is kept as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The address recognised in `text`, or nullopt when `text` is not one address of the subset.
std::optional<std::string> ParseEmailAddress(std::string_view text);

}  // namespace kestrova
