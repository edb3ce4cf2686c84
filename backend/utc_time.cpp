#include "backend/utc_time.h"

#include <cstdio>
#include <ctime>

namespace kestrova::backend {
namespace {

std::tm ToTm(int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm;
}

int64_t FromTm(std::tm tm) { return static_cast<int64_t>(timegm(&tm)); }

}  // namespace

std::string FormatUtc(int64_t unixSeconds) {
  std::tm tm = ToTm(unixSeconds);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string FormatUtcDate(int64_t unixSeconds) { return FormatUtc(unixSeconds).substr(0, 10); }

std::optional<int64_t> ParseUtc(std::string_view text) {
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
  std::string s(text);
  s[10] = ' ';
  int y, mo, d, h, mi, se;
  char tail;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59 || h < 0 || mi < 0 ||
      se < 0)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  int64_t t = FromTm(tm);
  if (FormatUtc(t) != s) return std::nullopt;  // rejects 31 February and the like
  return t;
}

std::optional<int64_t> NextPeriodBoundary(int rule, int64_t now) {
  std::tm tm = ToTm(now);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  switch (rule) {
    case 1:
      tm.tm_mday += 1;
      break;
    case 2: {
      int daysSinceMonday = (tm.tm_wday + 6) % 7;
      tm.tm_mday += 7 - daysSinceMonday;
      break;
    }
    case 3:
      tm.tm_mday = 1;
      tm.tm_mon += 1;
      break;
    default:
      return std::nullopt;
  }
  return FromTm(tm);  // timegm normalises overflowing days and months
}

}  // namespace kestrova::backend
