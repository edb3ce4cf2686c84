/*
 * Reads amounts, addresses and dates from text and writes them back for display, holding no state
 * between calls. Most decimal amounts take one path: the caller trims the text and strips its
 * sign, ReadCore turns the rest into a Dec, the caller sets the sign on it, and Write rounds and
 * prints it. ParseWithdrawAmount stays outside that path and counts in whole cents. Text that does
 * not read gives nullopt, "-" or the raw text, depending on the function.
 */
#include "Scripts/wallet/WalletFormats.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/datetime.h"

namespace kestrova::wallet {
namespace {

// value = digits * 10^-scale (digits may carry leading zeros).
struct Dec {
  // ReadCore leaves this false; callers strip the sign first and set it afterwards.
  bool negative = false;
  // Integer and fraction digits in one run. A Dec from ReadCore has 0 <= scale <= digits.size(),
  // and the slicing in Round and Write relies on it.
  std::string digits;
  int scale = 0;
};

// Beyond this many integer digits a decimal amount overflows (the range of a 96-bit decimal).
constexpr size_t kMaxIntegerDigits = 29;
// Also bounds the zeros ReadCore has to add for an exponent to 100.
constexpr int kMaxExponent = 100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimWhite(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

// True for an empty string too, so Write treats a missing fraction as zero.
bool AllZero(const std::string& digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

// digits [',' group separators after the first digit] ['.' digits] [exponent]; the whole text.
std::optional<Dec> ReadCore(std::string_view s, bool allowGroups, bool allowExponent) {
  Dec d;
  size_t i = 0;
  bool anyDigit = false;
  // A comma before the first digit ends the loop and fails the whole-text check below. Group
  // widths are not checked: "1,23" reads as 123.
  while (i < s.size() && (IsDigit(s[i]) || (allowGroups && s[i] == ',' && anyDigit))) {
    if (s[i] != ',') {
      d.digits += s[i];
      anyDigit = true;
    }
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      d.digits += s[i++];
      ++d.scale;
      anyDigit = true;
    }
  }
  // Refuses "" and "." while "5." and ".5" pass.
  if (!anyDigit) return std::nullopt;
  if (allowExponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    if (i >= s.size() || !IsDigit(s[i])) return std::nullopt;
    int64_t exp = 0;
    while (i < s.size() && IsDigit(s[i])) {
      // Held at 1000000 so that a long run of exponent digits cannot overflow, yet stays far above
      // kMaxExponent.
      exp = std::min<int64_t>(exp * 10 + (s[i++] - '0'), 1000000);
    }
    // Zero stays zero under any exponent, so "0e500" reads as 0 instead of counting as an
    // overflow.
    if (AllZero(d.digits)) exp = 0;
    if (!negExp && exp > kMaxExponent) return std::nullopt;  // overflows
    if (negExp && exp > kMaxExponent) return Dec{false, "0", 0};
    int shift = static_cast<int>(negExp ? -exp : exp);
    d.scale -= shift;
  }
  if (i != s.size()) return std::nullopt;
  // A negative scale means zeros are due on the right: "1.5e3" has digits "15" and scale 1 - 3 =
  // -2, which become "1500" and scale 0.
  if (d.scale < 0) {
    d.digits.append(static_cast<size_t>(-d.scale), '0');
    d.scale = 0;
  }
  // The fraction needs as many digits as the scale says: "5e-3" has digits "5" and scale 3, so two
  // zeros go in front and give "005".
  if (static_cast<size_t>(d.scale) > d.digits.size())
    d.digits.insert(d.digits.begin(), static_cast<size_t>(d.scale) - d.digits.size(), '0');
  // Integer digits without leading zeros.
  size_t intLen = d.digits.size() - static_cast<size_t>(d.scale);
  size_t lead = 0;
  while (lead < intLen && d.digits[lead] == '0') ++lead;
  if (intLen - lead > kMaxIntegerDigits) return std::nullopt;
  return d;
}

// Rounds to `decimals` digits after the point, halves away from zero.
Dec Round(Dec d, int decimals) {
  // Nothing to drop: zeros on the right bring the fraction to exactly `decimals` digits.
  if (d.scale <= decimals) {
    d.digits.append(static_cast<size_t>(decimals - d.scale), '0');
    d.scale = decimals;
    return d;
  }
  // Index of the first dropped digit, which alone decides the rounding. It is in range because
  // scale > decimals here and digits holds at least scale characters.
  size_t keep = d.digits.size() - static_cast<size_t>(d.scale - decimals);
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  d.scale = decimals;
  if (up) {
    // Signed, so that -1 can tell that the carry ran past the first digit.
    int i = static_cast<int>(d.digits.size()) - 1;
    for (; i >= 0; --i) {
      if (d.digits[i] == '9') {
        d.digits[i] = '0';
      } else {
        ++d.digits[i];
        break;
      }
    }
    // All kept digits were 9: 9.995 to two decimals keeps "999", the carry leaves "000", and the
    // new '1' makes "1000" with scale 2, which is 10.00.
    if (i < 0) d.digits.insert(d.digits.begin(), '1');
  }
  return d;
}

// Rounded to `maxDecimals`, written with at least `minDecimals` decimals and a point.
std::string Write(const Dec& value, int minDecimals, int maxDecimals) {
  // After this the fraction has exactly maxDecimals digits; trailing zeros are then dropped down
  // to minDecimals.
  Dec d = Round(value, maxDecimals);
  std::string intPart = d.digits.substr(0, d.digits.size() - static_cast<size_t>(d.scale));
  std::string frac = d.digits.substr(intPart.size());
  size_t lead = intPart.find_first_not_of('0');
  // The integer part is empty for input such as ".5" and may be all zeros; both are written as
  // "0".
  intPart = lead == std::string::npos ? "0" : intPart.substr(lead);
  while (static_cast<int>(frac.size()) > minDecimals && frac.back() == '0') frac.pop_back();
  std::string out;
  // The sign is judged on the rounded digits, so -0.004 at two decimals gives "0.00" without a
  // minus.
  if (d.negative && !(intPart == "0" && AllZero(frac))) out += '-';
  out += intPart;
  if (!frac.empty()) out += "." + frac;
  return out;
}

bool StripPrefix(std::string_view& s, std::string_view p) {
  if (!s.starts_with(p)) return false;
  s.remove_prefix(p.size());
  return true;
}
bool StripSuffix(std::string_view& s, std::string_view p) {
  if (!s.ends_with(p)) return false;
  s.remove_suffix(p.size());
  return true;
}

constexpr std::string_view kCurrencySign = "\xC2\xA4";  // ¤

// Number of UTF-8 characters (code points).
std::vector<std::string_view> Characters(std::string_view s) {
  // The pieces are views into the caller's text and must not outlive it.
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    // The first byte is taken whatever it is, then the continuation bytes (10xxxxxx) after it.
    // Malformed text therefore still moves forward, and every byte lands in exactly one piece.
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::optional<int64_t> ParseWithdrawAmount(std::string_view text, const Culture& culture) {
  std::string_view s = TrimWhite(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t whole = 0, cents = 0;
  int intDigits = 0, fracDigits = 0;
  bool separator = false;
  for (char c : s) {
    if (IsDigit(c)) {
      if (separator) {
        // A third decimal is refused, not rounded, even when it is 0.
        if (++fracDigits > 2) return std::nullopt;
        cents = cents * 10 + (c - '0');
      } else {
        // Leading zeros count towards the 12 digits. The limit keeps whole * 100 + cents below
        // 10^14, well inside int64_t.
        if (++intDigits > 12) return std::nullopt;
        whole = whole * 10 + (c - '0');
      }
    } else if ((c == culture.decimalSeparator || c == '.') && !separator) {
      separator = true;
    } else {
      return std::nullopt;
    }
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  // A single decimal means tenths: "12.5" gives whole 12 and cents 5, which becomes 50, for a
  // total of 1250.
  if (fracDigits == 1) cents *= 10;
  int64_t total = whole * 100 + cents;
  if (total <= 0) return std::nullopt;
  return total;
}

std::string CentsText(int64_t cents) {
  std::string frac = std::to_string(cents % 100);
  // Keeps the tenths place: 1205 leaves 5 after the division and must read "12.05", not "12.5".
  if (frac.size() < 2) frac.insert(frac.begin(), '0');
  return std::to_string(cents / 100) + "." + frac;
}

std::optional<std::string> PendingAmountText(std::string_view text) {
  std::string replaced(text);
  // With every comma a point, a grouped number such as "1,234.5" turns into "1.234.5" and is
  // refused at its second point.
  std::replace(replaced.begin(), replaced.end(), ',', '.');
  std::string_view s = TrimWhite(replaced);
  bool negative = false;
  // Only one sign is taken, at the front or at the back; in "-5-" the second one stays and makes
  // ReadCore fail.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s = TrimWhite(s.substr(1));
  } else if (!s.empty() && (s.back() == '+' || s.back() == '-')) {
    negative = s.back() == '-';
    s = TrimWhite(s.substr(0, s.size() - 1));
  }
  auto d = ReadCore(s, /*allowGroups=*/false, /*allowExponent=*/false);
  if (!d) return std::nullopt;
  d->negative = negative;
  return Write(*d, 2, 2);
}

std::string HistoryMoneyText(std::string_view text) {
  std::string_view s = TrimWhite(text);
  bool negative = false;
  bool parens = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    parens = negative = true;
    s = TrimWhite(s.substr(1, s.size() - 2));
  }
  bool sign = false, currency = false;
  // One sign at most over both ends, and none inside parentheses: "(-5)" keeps its '-' and ends as
  // "-".
  auto takeSign = [&](char c) {
    if (sign || parens) return false;
    sign = true;
    negative = c == '-';
    return true;
  };
  // Leading currency sign and sign, in either order; then the same at the end.
  for (int round = 0; round < 2; ++round) {
    // Each round takes one mark, so two rounds cover both "¤-5" and "-¤5". The currency flag is
    // shared with the trailing loop, so a second currency sign is left for ReadCore to refuse.
    if (!currency && StripPrefix(s, kCurrencySign)) {
      currency = true;
      s = TrimWhite(s);
    } else if (!s.empty() && (s.front() == '+' || s.front() == '-') && takeSign(s.front())) {
      s.remove_prefix(1);
      s = TrimWhite(s);
    }
  }
  for (int round = 0; round < 2; ++round) {
    if (!currency && StripSuffix(s, kCurrencySign)) {
      currency = true;
      s = TrimWhite(s);
    } else if (!s.empty() && (s.back() == '+' || s.back() == '-') && takeSign(s.back())) {
      s.remove_suffix(1);
      s = TrimWhite(s);
    }
  }
  auto d = ReadCore(s, /*allowGroups=*/true, /*allowExponent=*/true);
  if (!d || AllZero(d->digits)) return "-";
  d->negative = negative;
  // Up to 16 decimals with trailing zeros dropped: "1,234.50" becomes "1234.5 USDT".
  return Write(*d, 0, 16) + " USDT";
}

std::string EscapeQrData(std::string_view text) {
  static constexpr std::string_view kMarks = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned so that bytes above 127 give table indexes 0..15 below. '+' and '%' are among
  // the marks, which keeps a typed plus ("%2b") apart from a space ("+").
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (c < 32 || c > 126 || kMarks.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string MaskWalletAddress(std::string_view address) {
  // Counted and cut by code point, so a multi-byte character is never split: "abcde" becomes
  // "ab....de".
  auto chars = Characters(address);
  if (chars.size() < 5) return std::string(address);
  std::string out;
  out.append(chars[0]).append(chars[1]).append("....");
  out.append(chars[chars.size() - 2]).append(chars[chars.size() - 1]);
  return out;
}

std::string PendingDateText(const std::string& raw, const Culture& culture) {
  auto at = ParseDateTimeUtc(raw, culture);
  if (!at) return raw;
  std::string pattern = "yyyy-MM-dd HH:mm";
  // The separator is changed in the pattern, before formatting.
  std::replace(pattern.begin(), pattern.end(), ':', culture.timeSeparator);
  return FormatUtc(*at, pattern);
}

std::string HistoryDateText(const std::string& raw, const Culture& culture) {
  auto at = ParseDateTimeUtc(raw, culture);
  if (!at) return raw;
  return FormatUtc(*at, "MM-dd-yy");
}

std::string WaitCaption(int64_t seconds) {
  auto two = [](int64_t v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
  };
  // Minutes do not roll over into hours: 59 gives "Wait 00:59" and 3600 gives "Wait 60:00".
  return "Wait " + two(seconds / 60) + ":" + two(seconds % 60);
}

std::optional<std::string> CleanWalletAddress(std::string_view text, size_t minLength) {
  // Blanks at the ends go here, so the checks below refuse only those inside the text.
  std::string trimmed = Trim(std::string(text));
  for (unsigned char c : trimmed)
    if (c < 32 || c == 127 || c == ' ') return std::nullopt;
  // Unicode blanks and line separators inside the text (no-break space, U+2028, ...).
  for (std::string_view ch : Characters(trimmed)) {
    if (ch.size() == 1) continue;
    // A character that Trim reduces to nothing is a blank by Trim's own rule, so both steps agree
    // on what white space is.
    if (Trim(std::string(ch)).empty()) return std::nullopt;
    // C1 controls, the zero-width space and the byte-order mark.
    if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0)
      return std::nullopt;
    if (ch == "\xE2\x80\x8B" || ch == "\xEF\xBB\xBF") return std::nullopt;
  }
  // The length is in code points, not bytes.
  if (Characters(trimmed).size() < minLength) return std::nullopt;
  return trimmed;
}

}  // namespace kestrova::wallet
