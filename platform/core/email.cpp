#include "platform/email.h"

#include <cstring>

namespace kestrova {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsAtext(char c) { return IsAlnum(c) || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr); }

// Non-empty parts separated by single dots, each part made of bytes that `ok` accepts.
template <class Pred>
bool DotSeparated(std::string_view s, Pred ok) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  char prev = '\0';
  for (char c : s) {
    if (c == '.') {
      if (prev == '.') return false;
    } else if (!ok(c)) {
      return false;
    }
    prev = c;
  }
  return true;
}

bool ValidLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label)
    if (!IsAlnum(c) && c != '-') return false;
  return true;
}

bool ValidDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > 253) return false;
  // Label by label: an empty label (a leading, trailing or double dot) fails as any bad one does.
  size_t labels = 0;
  std::string_view last;
  for (size_t start = 0; start <= domain.size();) {
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    last = domain.substr(start, dot - start);
    if (!ValidLabel(last)) return false;
    ++labels;
    start = dot + 1;
  }
  if (labels < 2) return false;
  for (char c : last)
    if (!(c >= '0' && c <= '9')) return true;
  return false;  // an all-digit top label is an address, not a domain name
}

}  // namespace

std::optional<std::string> ParseEmailAddress(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty() || text.size() > 254) return std::nullopt;

  size_t at = text.find('@');
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
  std::string_view local = text.substr(0, at);
  std::string_view domain = text.substr(at + 1);
  if (local.size() > 64 || !DotSeparated(local, IsAtext)) return std::nullopt;
  if (!ValidDomain(domain)) return std::nullopt;
  return std::string(text);
}

}  // namespace kestrova
