// Number formatting works on the shortest decimal text that reads back as the same double, so a
// value written as 2.675 rounds as 2.675 does on paper, not as its binary neighbour 2.67499999....
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include <locale.h>
#include <wctype.h>

#include "platform/culture.h"

namespace kestrova {
namespace {

Culture MakeCulture(const char* name, char decimal, char group, const char* order, char dateSep, char timeSep) {
  Culture c;
  c.name = name;
  c.decimalSeparator = decimal;
  c.groupSeparator = group;
  c.dateOrder = order;
  c.dateSeparator = dateSep;
  c.timeSeparator = timeSep;
  return c;
}

const std::array<Culture, 5>& Cultures() {
  // fr-FR groups with a no-break space; one byte holds only a plain space (no grouping is used
  // by any format here).
  static const std::array<Culture, 5> all = {
      MakeCulture("invariant", '.', ',', "MDY", '/', ':'), MakeCulture("en-US", '.', ',', "MDY", '/', ':'),
      MakeCulture("tr-TR", ',', '.', "DMY", '.', ':'),     MakeCulture("de-DE", ',', '.', "DMY", '.', ':'),
      MakeCulture("fr-FR", ',', ' ', "DMY", '/', ':'),
  };
  return all;
}

// A finite double as sign, decimal digits (no leading zeros, at least one digit) and the position
// of the decimal point: value = 0.d1d2d3... * 10^pointPos.
struct Decimal {
  bool negative = false;
  std::string digits;
  int pointPos = 0;
};

Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string s(buf, res.ptr);  // e.g. "2.675e+00"
  size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  int exponent = std::stoi(s.substr(e + 1));
  for (char c : mantissa)
    if (c != '.') d.digits += c;
  d.pointPos = exponent + 1;
  if (d.digits == "0") d.pointPos = 1;
  return d;
}

// Rounds to `decimals` digits after the point, halves away from zero, and writes the result with
// the culture's separator, without grouping.
std::string FormatRounded(double value, int decimals, char separator, bool trimZeros) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (decimals < 0) decimals = 0;
  Decimal d = ToDecimal(value);

  // Digits of the integer part and of the fraction, exactly, before rounding.
  std::string intPart, fracPart;
  if (d.pointPos <= 0) {
    intPart = "0";
    fracPart = std::string(static_cast<size_t>(-d.pointPos), '0') + d.digits;
  } else if (static_cast<size_t>(d.pointPos) >= d.digits.size()) {
    intPart = d.digits + std::string(static_cast<size_t>(d.pointPos) - d.digits.size(), '0');
  } else {
    intPart = d.digits.substr(0, static_cast<size_t>(d.pointPos));
    fracPart = d.digits.substr(static_cast<size_t>(d.pointPos));
  }

  bool roundUp = fracPart.size() > static_cast<size_t>(decimals) && fracPart[static_cast<size_t>(decimals)] >= '5';
  if (fracPart.size() > static_cast<size_t>(decimals)) fracPart.resize(static_cast<size_t>(decimals));
  fracPart.append(static_cast<size_t>(decimals) - fracPart.size(), '0');

  if (roundUp) {
    std::string all = intPart + fracPart;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
    if (i < 0)
      all.insert(all.begin(), '1');
    else
      ++all[static_cast<size_t>(i)];
    intPart = all.substr(0, all.size() - fracPart.size());
    fracPart = all.substr(all.size() - fracPart.size());
  }

  if (trimZeros) {
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
  }
  bool zero = intPart.find_first_not_of('0') == std::string::npos && fracPart.find_first_not_of('0') == std::string::npos;

  std::string out;
  // A value that rounds to zero shows no sign ("-0.00" reads as a fault on a balance).
  if (d.negative && !zero) out += '-';
  out += intPart;
  if (!fracPart.empty()) {
    out += separator;
    out += fracPart;
  }
  return out;
}

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of a Unicode white-space character encoded in UTF-8 at the start of `s`, or 0.
size_t LeadingUnicodeSpace(std::string_view s) {
  static const std::string_view kSpaces[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80",
  };
  if (!s.empty() && IsAsciiSpace(static_cast<unsigned char>(s[0]))) return 1;
  for (std::string_view sp : kSpaces)
    if (s.substr(0, sp.size()) == sp) return sp.size();
  return 0;
}

size_t TrailingUnicodeSpace(std::string_view s) {
  if (!s.empty() && IsAsciiSpace(static_cast<unsigned char>(s.back()))) return 1;
  for (size_t len : {2u, 3u}) {
    if (s.size() >= len && LeadingUnicodeSpace(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}

}  // namespace

const Culture& Culture::Invariant() { return Cultures()[0]; }

const Culture* Culture::Find(const std::string& name) {
  for (const Culture& c : Cultures())
    if (c.name == name) return &c;
  return nullptr;
}

std::string FormatFixed(double value, int decimals, const Culture& culture) {
  return FormatRounded(value, decimals, culture.decimalSeparator, /*trimZeros=*/false);
}

std::string FormatOptionalDecimals(double value, int maxDecimals, const Culture& culture) {
  return FormatRounded(value, maxDecimals, culture.decimalSeparator, /*trimZeros=*/true);
}

namespace {

// The C.UTF-8 locale's character classes carry Unicode's simple case mappings and no language's
// own rules ('i' upper-cases to 'I', never to 'İ'), which is what invariant casing means.
locale_t InvariantCType() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// Decodes one UTF-8 sequence at text[i]; an invalid or overlong one reads as -1 (one byte).
int32_t DecodeUtf8(const std::string& text, size_t i, size_t* length) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = b(i);
  *length = 1;
  if (lead < 0x80) return lead;
  const int need = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (need < 0 || i + need >= text.size()) return -1;
  int32_t cp = lead & (0x3F >> need);
  for (int k = 1; k <= need; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static const int32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  *length = static_cast<size_t>(need) + 1;
  return cp;
}

void AppendUtf8(std::string& out, int32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Maps every letter of `text` through `map`; bytes that are not valid UTF-8 stay as they are.
template <typename Map>
std::string MapLetters(const std::string& text, Map map, char asciiFrom, char asciiTo) {
  const locale_t loc = InvariantCType();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const int32_t cp = DecodeUtf8(text, i, &length);
    if (cp < 0) {
      out += text[i];
    } else if (cp < 0x80) {
      const char c = text[i];
      out += c >= asciiFrom && c <= asciiFrom + 25 ? static_cast<char>(c - asciiFrom + asciiTo) : c;
    } else if (loc == static_cast<locale_t>(nullptr)) {
      out.append(text, i, length);
    } else {
      AppendUtf8(out, static_cast<int32_t>(map(static_cast<wint_t>(cp), loc)));
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string ToUpperInvariant(std::string text) { return MapLetters(text, towupper_l, 'a', 'A'); }

std::string ToLowerInvariant(std::string text) { return MapLetters(text, towlower_l, 'A', 'a'); }

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& text) {
  std::string_view s = text;
  while (size_t n = LeadingUnicodeSpace(s)) s.remove_prefix(n);
  while (size_t n = TrailingUnicodeSpace(s)) s.remove_suffix(n);
  return std::string(s);
}

}  // namespace kestrova
