/*
 * Keeps the device copy of each raffle type's current raffle under keys built from the type name,
 * and holds the parsing and text helpers around it. A server reply passes through
 * SuccessfulRaffles, StoreRaffle writes its id and end as text, and the end is parsed anew on each
 * read. Unusable input turns into an empty value, zero or the earliest instant, not an exception.
 */
#include "Scripts/periodic/PeriodicRaffleCopy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/datetime.h"
#include "platform/services.h"

namespace kestrova::periodic {

std::string IdKey(std::string_view type) { return "raffle_" + std::string(type) + "_id"; }
// CombinedRaffleManager spells out names such as "raffle_daily_end" itself, so the format must
// change in both places.
std::string EndKey(std::string_view type) { return "raffle_" + std::string(type) + "_end"; }
std::string LastKnownKey(std::string_view type) { return "last_known_raffle_id_" + std::string(type); }

std::string MemberText(const Json& raffle, const char* member) {
  const Json* m = JsonMember(raffle, member);
  if (!m) return {};
  if (m->is_string() || m->is_number()) return JsonNodeText(*m);
  return {};
}

// Does not save; callers do so afterwards. A missing member overwrites the old value with an empty
// text.
void StoreRaffle(const std::string& type, const Json& raffle) {
  Prefs().SetString(IdKey(type), MemberText(raffle, "id"));
  Prefs().SetString(EndKey(type), MemberText(raffle, "end_time"));
}

std::optional<int64_t> StoredEnd(std::string_view type) {
  std::string text = Prefs().GetString(EndKey(type), "");
  if (text.empty()) return std::nullopt;
  return ReadServerDateTime(text);
}

// Unlike StoredEnd, gives a missing or unreadable end as the earliest instant, which a row treats
// as already ended.
int64_t ParseTime(const std::string& key) {
  return ReadServerDateTime(Prefs().GetString(key, "")).value_or(kEarliestUtcMicros);
}

// Nothing means the reply was not a success; an empty list means a success that listed no usable
// raffle.
std::optional<ListedRaffles> SuccessfulRaffles(const std::string& body) {
  // Read keeping the members' order: the device copy is written in the order the server lists.
  auto tree = nlohmann::ordered_json::parse(body, nullptr, false);
  if (tree.is_discarded() || !tree.is_object()) return std::nullopt;
  auto status = tree.find("status");
  if (status == tree.end() || !status->is_string() || status->get_ref<const std::string&>() != "success")
    return std::nullopt;
  ListedRaffles out;
  auto raffles = tree.find("raffles");
  if (raffles == tree.end() || !raffles->is_object()) return out;
  for (const auto& [type, raffle] : raffles->items()) {
    if (out.size() >= kMaxListedTypes) break;
    if (!raffle.is_object() || type.empty() || type.size() > kMaxTypeLength) continue;
    // Goes through text to turn the order-keeping JSON type into the plain one.
    out.emplace_back(type, Json::parse(raffle.dump()));
  }
  return out;
}

const Json* ListedUnder(const ListedRaffles& listed, const std::string& type) {
  for (const auto& [name, raffle] : listed)
    if (name == type) return &raffle;
  return nullptr;
}

std::string EntryText(int64_t totalEntries) { return "(" + std::to_string(totalEntries) + " participated)"; }

// 3725.9 seconds give "01:02:05". Hours do not wrap at a day: 90000 gives "25:00:00". The cap
// keeps the cast within 64 bits.
std::string CountdownText(double left) {
  // Whole seconds, fraction dropped; far beyond any real end the hours just grow.
  const double whole = std::floor(std::min(left, 9.0e15));
  const auto total = static_cast<int64_t>(whole);
  const int64_t hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return buf;
}

// Rounds up, so "0s" does not show while time is left: 0.2 gives "1s".
std::string FinalCountdownText(double left) {
  return std::to_string(static_cast<int>(std::ceil(static_cast<float>(left)))) + "s";
}

std::optional<int32_t> ReadWholeNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping here keeps v from overflowing on long input. 2147483648 itself must pass, since
    // with a minus sign it is the smallest int32.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
  return static_cast<int32_t>(v);
}

int64_t TreeInteger(const Json* node) {
  if (!node) return 0;
  // Tested first because the library also counts unsigned values as integers. Values above
  // INT64_MAX give 0.
  if (node->is_number_unsigned()) {
    auto v = node->get<uint64_t>();
    return v <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(v) : 0;
  }
  if (node->is_number_integer()) return node->get<int64_t>();
  if (node->is_number_float()) {
    double v = node->get<double>();
    // Drops the fraction, 12.7 to 12; the bound keeps the cast defined.
    return std::isfinite(v) && std::fabs(v) < 9.0e18 ? static_cast<int64_t>(v) : 0;
  }
  return 0;
}

}  // namespace kestrova::periodic
