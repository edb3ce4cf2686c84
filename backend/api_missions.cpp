// Daily missions and their claims, granted rewards and their marking, and the referral list.
// (The progress events that feed the missions are in api_account.cpp.)
#include <cstdio>

#include "backend/api_common.h"
#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

// A prize as decimal text with at least two decimals and no more than it needs ("0.50", "0.125",
// "10.00"): always with a point, so a client trimming trailing zeros keeps whole numbers whole.
std::string PrizeText(int64_t micro) {
  // The sign is split off so that the division and remainder below work on the magnitude.
  const bool negative = micro < 0;
  // Adding 1 before negating avoids overflow, as the smallest int64_t has no positive counterpart.
  // For -5: -(-4) is 4, plus 1 is 5.
  const uint64_t m = negative ? static_cast<uint64_t>(-(micro + 1)) + 1 : static_cast<uint64_t>(micro);
  char frac[8];
  // The zero padding keeps the decimal places: 50000 gives "050000", trimmed to "05" and printed
  // as "0.05". Without it the text would be "50000" and read as 0.50.
  std::snprintf(frac, sizeof frac, "%06llu", static_cast<unsigned long long>(m % kMicrosPerUnit));
  std::string f = frac;
  while (f.size() > 2 && f.back() == '0') f.pop_back();
  return (negative ? "-" : "") + std::to_string(m / kMicrosPerUnit) + "." + f;
}

// `[1,2,3]`: a JSON array of integers, nothing else; nullopt otherwise.
std::optional<std::vector<int64_t>> ParseIdList(const std::string& text) {
  // Tested before parsing, which bounds the work and memory one request can ask for.
  if (text.size() > 100000) return std::nullopt;
  // The `false` turns parse exceptions off; malformed text comes back as a discarded value, caught
  // on the next line.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  std::vector<int64_t> ids;
  for (const json& v : parsed) {
    // One unfit element rejects the whole list: 1.0 and 1e3 parse as floating point, and "1" and
    // true are not numbers at all.
    if (!v.is_number_integer()) return std::nullopt;
    // is_number_integer() is also true for unsigned values, and one above INT64_MAX, such as
    // 9223372036854775808, would turn into a negative id in the conversion below.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    ids.push_back(v.get<int64_t>());
  }
  // "[]" yields an empty list, not nullopt, so it is a valid request. Duplicates and negative ids
  // are kept as sent.
  return ids;
}

}  // namespace

// Each handler here starts with its own KeyOk test, so a new route needs one too.
void Api::InstallMissionRoutes(httplib::Server& svr) {
  const std::string b = kBase;

  svr.Post(b + "get_user_missions.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    // The list is read as a bare array; an unknown or empty session gets an empty one.
    json list = json::array();
    // FieldOr turns a missing field into "", so a request without email or lid is not a 400 here
    // but gets whatever the store says of empty values.
    auto missions = store_.UserMissions(FieldOr(req, "email"), FieldOr(req, "lid"), Now());
    if (missions) {
      for (const UserMissionView& m : *missions)
        list.push_back({{"user_mission_id", m.user_mission_id},
                        {"status", m.status},
                        {"is_bonus", m.is_bonus ? 1 : 0},
                        {"assigned_date", m.day},
                        {"mission_id", m.mission_id},
                        {"title", m.title},
                        {"description", m.description},
                        {"type", m.type},
                        {"target_value", m.target},
                        {"progress_value", m.progress},
                        {"prize_usdt", PrizeText(m.prize_usdt_micro)},
                        {"prize_ticket", m.prize_ticket}});
    }
    SendJson(res, list);
  });

  svr.Post(b + "claim_ad.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto lid = Field(req, "lid");
    auto email = Field(req, "email");
    auto missionText = Field(req, "mission_id");
    if (!lid || !email || !missionText) return SendBadRequest(res, "lid, email and mission_id are required");
    // Parsed strictly, so "7x" is refused instead of claiming mission 7.
    auto missionId = ParseInt(*missionText);
    if (!missionId) return SendBadRequest(res, "mission_id must be a whole number");
    ClaimOutcome out = store_.ClaimMission(*email, *lid, *missionId, Now());
    // Captures `res` by reference, which is fine as it is called only before this handler returns.
    auto refuse = [&](const char* status, const char* message) {
      SendJson(res, {{"status", status}, {"message", message}});
    };
    // Each case but Claimed returns, so the prize fields of `out` are read only for a granted
    // claim. A ban has a status of its own; the other refusals differ by message alone.
    switch (out.kind) {
      case ClaimOutcome::UnknownUser: return SendJson(res, UserNotFound());
      case ClaimOutcome::Banned: return refuse("banned", "This account is banned.");
      case ClaimOutcome::NotFound: return refuse("error", "Mission not found.");
      case ClaimOutcome::NotCompleted: return refuse("error", "Mission not completed yet.");
      case ClaimOutcome::AlreadyClaimed: return refuse("error", "Mission already claimed.");
      case ClaimOutcome::Failed: return refuse("error", "Please try again later.");
      case ClaimOutcome::Claimed: break;
    }
    // The amount is not rounded as balances are: 12345 micro-units are sent as 0.012345.
    SendJson(res, {{"status", "success"},
                   {"mission_id", out.mission_id},
                   {"title", out.title},
                   {"usdt", UnitsNumber(out.usdt_micro)},
                   {"ticket", out.tickets}});
  });

  svr.Post(b + "get_user_rewards.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto rewards = store_.UnseenRewards(FieldOr(req, "email"), FieldOr(req, "lid"));
    // nullopt means the user was not found; a user with nothing to show has an empty list and gets
    // a success.
    if (!rewards) return SendJson(res, UserNotFound());
    json list = json::array();
    // The ids sent here are what mark_rewards_checked.php takes back in reward_ids.
    for (const RewardView& r : *rewards)
      list.push_back({{"id", r.id},
                      {"reward_type", r.reward_type},
                      {"source", r.source},
                      {"amount", UnitsNumber(r.amount_micro)}});
    SendJson(res, {{"status", "success"}, {"rewards", list}});
  });

  svr.Post(b + "mark_rewards_checked.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto idsText = Field(req, "reward_ids");
    auto lid = Field(req, "lid");
    auto email = Field(req, "email");
    // Only the owner's rewards are marked, so the request must say who is asking.
    if (!idsText || !lid || !email) return SendBadRequest(res, "reward_ids, lid and email are required");
    auto ids = ParseIdList(*idsText);
    // Returns before the store is called, so a list with one bad element marks nothing.
    if (!ids) return SendBadRequest(res, "reward_ids must be a list of whole numbers such as [1,2]");
    auto marked = store_.MarkRewardsChecked(*email, *lid, *ids);
    if (!marked) return SendJson(res, UserNotFound());
    SendJson(res, {{"status", "success"}, {"updated", *marked}});
  });

  svr.Post(b + "get_referrals.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto referrals = store_.Referrals(FieldOr(req, "email"), FieldOr(req, "lid"));
    if (!referrals) return SendJson(res, UserNotFound());
    json list = json::array();
    // created_at goes out as text made by FormatUtc, not as the stored number.
    for (const ReferralView& r : *referrals)
      list.push_back({{"email", r.email},
                      {"ticket", r.tickets},
                      {"usdt", UnitsNumber(r.usdt_micro)},
                      {"created_at", FormatUtc(r.created_at)}});
    SendJson(res, {{"status", "success"}, {"referrals", list}});
  });
}

}  // namespace kestrova::backend
