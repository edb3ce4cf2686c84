// A raffle-list reply of `count` open raffles ending a month from now, shared by the benchmarks.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "platform/clock.h"
#include "platform/datetime.h"

namespace kestrova::bench {

// Builds the reply as JSON text, one object per id from 1 to count, with values derived from the
// id so the cards differ yet repeat exactly for the same clock time and count. End times are
// relative to the clock passed in.
inline std::string Reply(const ClockSource& clock, int count) {
  // An explicit array, so a count of 0 gives an empty list and not null.
  nlohmann::json raffles = nlohmann::json::array();
  for (int i = 1; i <= count; ++i) {
    // Raffle 1 ends 30 days and 997 s from now, each later one 997 s after the last. The cast
    // widens before the multiplication to microseconds, which would overflow an int.
    const int64_t end = clock.UtcMicros() + static_cast<int64_t>(30 * 86400 + i * 997) * 1000000;
    raffles.push_back({{"id", i},
                       {"name", "Raffle number " + std::to_string(i)},
                       {"description", "A raffle with three prizes and a long enough description to be real."},
                       {"end_time", FormatUtc(end, "yyyy-MM-dd HH:mm:ss")},
                       {"entry_type", i % 7 == 0 ? "free" : "ticket"},
                       {"ticket_cost", 1 + i % 10},
                       {"min_ticket_required", 0},
                       {"max_entries", i % 3 == 0 ? 1000 : 0},
                       {"max_users", i % 4 == 0 ? 500 : 0},
                       {"total_entries", i * 3},
                       {"recurrence_rule", i % 4},
                       {"total_users", i},
                       {"image_url", ""},
                       {"prizes",
                        {{{"prize_rank", 1}, {"prize_amount", 100.5 + i}, {"prize_type", "usdt"}},
                         {{"prize_rank", 2}, {"prize_amount", 50}, {"prize_type", "usdt"}},
                         {{"prize_rank", 3}, {"prize_amount", 10}, {"prize_type", "ticket"}}}}});
  }
  return nlohmann::json{{"status", "success"}, {"raffles", raffles}}.dump();
}

}  // namespace kestrova::bench
