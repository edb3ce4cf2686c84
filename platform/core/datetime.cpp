/*
 * Converts between date-time text and microseconds since the Unix epoch in UTC. The parser moves a
 * Cursor over the date, then an optional time and zone, and checks ranges only once the whole text
 * is consumed; DaysFromCivil then turns the date into a day count. Formatting goes the other way
 * through CivilFromDays. Malformed text gives nullopt.
 */
#include "platform/datetime.h"

#include <cctype>
#include <vector>

namespace kestrova {

// Days from 1970-01-01 to the given date, negative before it. Years are counted from March, so the
// leap day falls at the end of a year and needs no special case. For 1970-01-01, y becomes 1969,
// era 4, yoe 369, doy 306 and doe 135080, and the result is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years, which keeps yoe within 0 to
  // 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0, 31, 61, 92 and so
  // on.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the days in 400 years; 719468 is the days from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

namespace {

struct Civil {
  int64_t year;
  unsigned month, day;
};

// The inverse of DaysFromCivil, working in the same March-based years.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters on the final day of a
  // cycle: doe 146096 would otherwise give year 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year.
  return {y + (m <= 2), m, d};
}

// `m` must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2) {
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[m - 1];
}

// A read position over text it does not own. Failed eat and eatWord calls consume nothing, so
// alternatives can be tried in turn.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  // The '\0' at the end lets callers test for a character or digit without checking done() first.
  char peek() const { return done() ? '\0' : s_[i_]; }
  void skipSpaces() {
    while (!done() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  // Up to `maxDigits` digits (at least one); their count in `count`.
  std::optional<int64_t> number(int maxDigits, int* count = nullptr) {
    int64_t v = 0;
    int n = 0;
    // Stops at maxDigits and leaves further digits unread, for the caller's next check to refuse.
    while (!done() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      v = v * 10 + (s_[i_] - '0');
      ++i_;
      ++n;
    }
    if (count) *count = n;
    if (n == 0) return std::nullopt;
    return v;
  }
  // `w` must be in capitals, since only the text is upper-cased.
  bool eatWord(std::string_view w) {
    if (s_.size() - i_ < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(s_[i_ + k])) != w[k]) return false;
    i_ += w.size();
    return true;
  }
  size_t pos() const { return i_; }
  void set(size_t p) { i_ = p; }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

bool IsDateSep(char c, const Culture& culture) { return c == '-' || c == '/' || c == '.' || c == culture.dateSeparator; }

}  // namespace

// Text without a zone is read as UTC. The culture decides the order of day, month and year unless
// the first number has four digits.
std::optional<int64_t> ParseDateTimeUtc(std::string_view text, const Culture& culture) {
  // Trim.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return std::nullopt;

  Cursor c(text);
  int64_t year = 0, month = 0, day = 0;
  int digits1 = 0;
  auto first = c.number(4, &digits1);
  if (!first) return std::nullopt;
  char sep = c.peek();
  if (!IsDateSep(sep, culture)) return std::nullopt;
  c.eat(sep);
  int digits2 = 0;
  auto second = c.number(2, &digits2);
  // Both separators must be the same, so 2027-01/02 is refused.
  if (!second || !c.eat(sep)) return std::nullopt;
  int digits3 = 0;
  auto third = c.number(4, &digits3);
  if (!third) return std::nullopt;

  if (digits1 == 4) {  // year first, whatever the culture
    year = *first;
    month = *second;
    day = *third;
    if (digits3 > 2) return std::nullopt;
  } else {
    if (digits1 > 2) return std::nullopt;
    int64_t parts[3] = {*first, *second, *third};
    int yearDigits = digits3;
    const std::string& order = culture.dateOrder;
    size_t yi = order.find('Y'), mi = order.find('M'), di = order.find('D');
    // An unusable order falls back to month, day, year.
    if (order.size() != 3 || yi == std::string::npos || mi == std::string::npos || di == std::string::npos) {
      yi = 2, mi = 0, di = 1;
    }
    if (yi == 0) yearDigits = digits1;
    if (yi != 0 && yi != 2) return std::nullopt;  // a year in the middle is no date
    year = parts[yi];
    month = parts[mi];
    day = parts[di];
    // Two-digit years pivot at 50: 49 means 2049, 50 means 1950.
    if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  }

  int64_t hour = 0, minute = 0, second_ = 0, micros = 0;
  int64_t offsetSeconds = 0;

  size_t beforeTime = c.pos();
  if (c.eat('T') || c.eat('t')) {
  } else {
    c.skipSpaces();
  }
  if (std::isdigit(static_cast<unsigned char>(c.peek()))) {
    auto h = c.number(2);
    char ts = c.peek();
    if (!h || !(ts == ':' || ts == culture.timeSeparator)) return std::nullopt;
    c.eat(ts);
    auto m = c.number(2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (c.peek() == ':' || c.peek() == culture.timeSeparator) {
      c.eat(c.peek());
      auto s = c.number(2);
      if (!s) return std::nullopt;
      second_ = *s;
      if (c.peek() == '.' || c.peek() == ',') {
        c.eat(c.peek());
        int n = 0;
        int64_t frac = 0;
        while (std::isdigit(static_cast<unsigned char>(c.peek()))) {
          // Digits past the sixth are read but dropped, so .1234567 gives 123456. Shorter
          // fractions are padded below: .5 gives 500000.
          if (n < 6) frac = frac * 10 + (c.peek() - '0'), ++n;
          c.set(c.pos() + 1);
        }
        if (n == 0) return std::nullopt;
        while (n < 6) frac *= 10, ++n;
        micros = frac;
      }
    }
    size_t beforeMeridiem = c.pos();
    c.skipSpaces();
    if (c.eatWord("AM") || c.eatWord("PM")) {
      // eatWord has just passed both letters, so the A or P is two back.
      bool pm = std::toupper(static_cast<unsigned char>(text[c.pos() - 2])) == 'P';
      if (hour < 1 || hour > 12) return std::nullopt;
      // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
      hour = hour % 12 + (pm ? 12 : 0);
    } else {
      c.set(beforeMeridiem);
    }
  } else {
    // Gives back a T with no time after it, which then fails as leftover text.
    c.set(beforeTime);
  }

  // Zone.
  c.skipSpaces();
  if (!c.done()) {
    // Empty on purpose: an offset may still follow the name, as in GMT+03:00.
    if (c.eat('Z') || c.eat('z') || c.eatWord("UTC") || c.eatWord("GMT")) {
    }
    if (c.peek() == '+' || c.peek() == '-') {
      bool negative = c.peek() == '-';
      c.eat(c.peek());
      int n = 0;
      auto hh = c.number(2, &n);
      if (!hh || n != 2) return std::nullopt;
      int64_t mm = 0;
      // Minutes after a colon ("+03:00") or straight after the hours ("+0300").
      if (c.eat(':') || std::isdigit(static_cast<unsigned char>(c.peek()))) {
        int k = 0;
        auto m = c.number(2, &k);
        if (!m || k != 2) return std::nullopt;
        mm = *m;
      }
      if (*hh > 14 || mm > 59) return std::nullopt;
      offsetSeconds = (*hh * 3600 + mm * 60) * (negative ? -1 : 1);
    }
    c.skipSpaces();
    if (!c.done()) return std::nullopt;
  }

  // The month is checked before DaysInMonth uses it as an index.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, static_cast<unsigned>(month))) return std::nullopt;
  if (hour > 23 || minute > 59 || second_ > 59) return std::nullopt;

  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Local time is ahead of UTC for a positive offset, so it is subtracted: 12:00+03:00 is 09:00
  // UTC. Working in seconds lets this cross midnight or a year's end.
  int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second_ - offsetSeconds;
  return seconds * 1000000 + micros;
}

std::optional<int64_t> ReadServerDateTime(std::string_view text) {
  // The invariant culture keeps the reading of server dates independent of the user's language.
  return ParseDateTimeUtc(text, Culture::Invariant());
}

// Fractions of a second are dropped, rounding down.
std::string FormatUtc(int64_t utcMicros, std::string_view pattern) {
  int64_t seconds = utcMicros / 1000000;
  // Division truncates toward zero, so earlier instants step back: -1 microsecond is 1969-12-31
  // 23:59:59.
  if (utcMicros % 1000000 < 0) --seconds;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // The same for days: a rest of -1 becomes 86399 on the day before.
  if (rest < 0) rest += 86400, --days;
  Civil civil = CivilFromDays(days);
  int hour = static_cast<int>(rest / 3600), minute = static_cast<int>(rest / 60 % 60), second = static_cast<int>(rest % 60);

  auto pad = [](int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return v < 0 ? "-" + s : s;
  };
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    auto starts = [&](std::string_view tok) { return pattern.substr(i, tok.size()) == tok; };
    // yyyy is tried before yy, which would otherwise match its first half. Case matters: MM is the
    // month, mm the minute. Other characters are copied as they are.
    if (starts("yyyy")) out += pad(civil.year, 4), i += 4;
    else if (starts("yy")) out += pad(((civil.year % 100) + 100) % 100, 2), i += 2;
    else if (starts("MM")) out += pad(civil.month, 2), i += 2;
    else if (starts("dd")) out += pad(civil.day, 2), i += 2;
    else if (starts("HH")) out += pad(hour, 2), i += 2;
    else if (starts("mm")) out += pad(minute, 2), i += 2;
    else if (starts("ss")) out += pad(second, 2), i += 2;
    else out += pattern[i++];
  }
  return out;
}

}  // namespace kestrova
