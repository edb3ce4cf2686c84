// UTC date-times as the client reads them: "YYYY-MM-DD HH:MM:SS", no zone designator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::backend {

std::string FormatUtc(int64_t unixSeconds);
std::string FormatUtcDate(int64_t unixSeconds);  // "YYYY-MM-DD"
// Accepts "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS" with an optional trailing "Z".
std::optional<int64_t> ParseUtc(std::string_view text);

// First period boundary strictly after `now`: daily at 00:00 UTC, weekly on Monday 00:00 UTC,
// monthly on the 1st at 00:00 UTC. `rule` is 1, 2 or 3; anything else gives nullopt.
std::optional<int64_t> NextPeriodBoundary(int rule, int64_t now);

}  // namespace kestrova::backend
