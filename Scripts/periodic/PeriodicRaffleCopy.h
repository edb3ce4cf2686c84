// The device copy of the current periodic raffles (one per type: "daily", "weekly", "monthly"),
// kept in the preference store as the texts the server sent, and the helpers every periodic
// component shares: storing a keyed raffle reply, reading a stored end, the countdown texts and
// the entry-count label text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace kestrova::periodic {

inline constexpr const char* kTypes[] = {"daily", "weekly", "monthly"};
inline constexpr double kUnlockedUserCount = 100;

std::string IdKey(std::string_view type);         // "raffle_<type>_id"
std::string EndKey(std::string_view type);        // "raffle_<type>_end"
std::string LastKnownKey(std::string_view type);  // "last_known_raffle_id_<type>"

// A keyed raffle's `id` or `end_time` as text: a string as it stands, a number as its decimal
// text, a missing member as "".
std::string MemberText(const Json& raffle, const char* member);

// Stores one listed raffle's id and end under its type (the member name as sent, case kept).
void StoreRaffle(const std::string& type, const Json& raffle);

// The stored end of a type's raffle, read by the server date-time reader; nullopt when it is
// empty or unreadable.
std::optional<int64_t> StoredEnd(std::string_view type);
// The stored text under `key` as an instant; the earliest representable instant when it does
// not read, so its raffle counts as ended.
int64_t ParseTime(const std::string& key);

// The raffles listed by a reply of the keyed raffle list whose status is "success", in the
// reply's order: members of `raffles` that are objects, named by at most kMaxTypeLength bytes, the
// first kMaxListedTypes of them (a hostile reply cannot fill the preference store or start a fetch
// per member without end). Empty when `raffles` is missing or no object; nullopt when the reply
// is not such a reply.
inline constexpr size_t kMaxListedTypes = 16;
inline constexpr size_t kMaxTypeLength = 64;
using ListedRaffles = std::vector<std::pair<std::string, Json>>;
std::optional<ListedRaffles> SuccessfulRaffles(const std::string& body);
// The raffle listed under exactly `type`, or nullptr.
const Json* ListedUnder(const ListedRaffles& listed, const std::string& type);

// "({0} participated)".
std::string EntryText(int64_t totalEntries);

// The countdown texts of a row with `left` seconds to go: "HHH:MM:SS" (whole hours, days
// included) above 60 s, and the seconds rounded up (in single precision) followed by "s" in the
// last minute.
std::string CountdownText(double left);
std::string FinalCountdownText(double left);

// A whole decimal number with an optional sign and surrounding blanks, within 32 bits.
std::optional<int32_t> ReadWholeNumber(std::string_view text);

// A number of a JSON tree as an integer: 0 when missing, not a number or out of range.
int64_t TreeInteger(const Json* node);

}  // namespace kestrova::periodic
