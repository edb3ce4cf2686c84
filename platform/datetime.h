// Date-time texts from servers, read into UTC instants, and UTC instants written by pattern.
// Instants are microseconds since the Unix epoch (the unit of ClockSource::UtcMicros).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/culture.h"

namespace kestrova {

// A lenient reader of the date-time texts servers send:
//   - "2025-03-05 12:00:00", "2025-03-05T12:00:00.250", "2025/03/05 12:00", "2025-03-05";
//   - a date in the culture's order with '/', '.' or '-' ("03/05/2025 12:00" in en-US,
//     "05.03.2025 12:00" in de-DE), a two-digit year meaning 1950..2049;
//   - a time "H:mm", "H:mm:ss" or "H:mm:ss.fff" (the culture's time separator is accepted too),
//     optionally followed by AM or PM;
//   - an optional zone: "Z", "UTC", "GMT" or an offset "+03:00", "+0300", "-05".
// A text without zone is taken as UTC; an offset is applied to give UTC. nullopt when the text is
// not a date-time or names an impossible one (month 13, February 30, hour 25).
std::optional<int64_t> ParseDateTimeUtc(std::string_view text, const Culture& culture = Culture::Invariant());

// The reader for every date-time a server sends (raffle ends, periodic raffles, notification
// times): the lenient reader above under invariant rules, whatever the device's culture, so a
// phone's date order, calendar or zone never moves a server instant. Zone-less text is UTC; "Z"
// and offsets are converted.
std::optional<int64_t> ReadServerDateTime(std::string_view text);

// The earliest representable instant, 0001-01-01T00:00:00Z: what an unreadable end counts as,
// so it has passed. Differences with any instant of years 1..9999 fit in int64 microseconds.
inline constexpr int64_t kEarliestUtcMicros = -62135596800LL * 1000000;

// Writes a UTC instant by a pattern of "yyyy", "yy", "MM", "dd", "HH", "mm", "ss"; any other
// character stands as it is (Gregorian calendar, invariant digits).
std::string FormatUtc(int64_t utcMicros, std::string_view pattern);

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

}  // namespace kestrova
