// The periodic raffle panel's endpoints (entry counts, user count, join), my raffles and the
// winner lists. Every read first runs a draw pass, so an ended raffle is drawn and its period's
// next raffle opened before anyone looks.
#include "backend/api_common.h"
#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

// Both winner lists ask the store for at most this many rows.
constexpr int64_t kLatestWinners = 50;

// Maps the stored recurrence rule to the word the panel reads. ParseDrawCommand turns the same
// three words back into the same numbers, so the two must change together. Any other rule gives an
// empty string rather than null.
const char* PeriodName(int rule) {
  switch (rule) {
    case 1: return "daily";
    case 2: return "weekly";
    case 3: return "monthly";
    default: return "";
  }
}

// A micro-unit amount as a decimal text without trailing zeros ("12.5", "10").
std::string AmountText(int64_t micro) {
  const bool negative = micro < 0;
  // The negation is done on the unsigned value, because the most negative int64_t has no positive
  // counterpart and negating it as signed would overflow.
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(micro) : static_cast<uint64_t>(micro);
  std::string out = std::to_string(v / kMicrosPerUnit);
  // One whole unit is added so that the fraction keeps its leading zeros, then substr(1) drops
  // that extra 1. For 12050000 the remainder 50000 becomes "1050000", then "050000", and the
  // trimming below leaves "05", which gives "12.05".
  std::string frac = std::to_string(v % kMicrosPerUnit + kMicrosPerUnit).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  // A whole amount has lost all its zeros by now, so it gets no decimal point.
  if (!frac.empty()) out += "." + frac;
  return negative ? "-" + out : out;
}

}  // namespace

void Api::InstallPeriodicRoutes(httplib::Server& svr) {
  const std::string b = kBase;

  svr.Get(b + "get_active_raffle_entries.php", [this](const Request&, Response& res) {
    // One clock reading serves both the draw pass and the query, so no raffle can run out between
    // the two.
    const int64_t now = Now();
    store_.DrawEnded(now);
    json list = json::array();
    for (const RaffleView& r : store_.CurrentPeriodicRaffles(now))
      list.push_back({{"type", PeriodName(r.recurrence_rule)}, {"raffle_id", r.id}, {"total_entries", r.total_entries}});
    SendJson(res, {{"status", "success"}, {"raffles", list}});
  });

  svr.Get(b + "get_user_count.php", [this](const Request&, Response& res) {
    SendJson(res, {{"status", "success"}, {"user_count", store_.UserCount()}});
  });

  svr.Post(b + "joinRaffle.php", [this](const Request& req, Response& res) {
    auto raffleId = Field(req, "raffle_id");
    auto ticket = Field(req, "ticket");
    auto email = Field(req, "email");
    auto lid = Field(req, "lid");
    if (!raffleId || !ticket || !email || !lid)
      return SendBadRequest(res, "raffle_id, email, lid and ticket are required");
    auto id = ParseInt(*raffleId);
    auto n = ParseInt(*ticket);
    if (!id || !n) return SendBadRequest(res, "raffle_id and ticket must be whole numbers");
    // The draw pass comes before the join, so a raffle whose time is up meets the draw before this
    // entry is tried.
    store_.DrawEnded(Now());
    PeriodicJoinOutcome out = store_.JoinPeriodic(*id, *email, *lid, *n, config_.now);
    json body = {{"status", out.status}, {"message", out.message}};
    // A refused join carries only status and message. On success "ticket" is the balance left
    // after the join, not the number the request sent under that name. The HTTP status comes from
    // the store in both cases.
    if (out.status == "success") {
      body["entries"] = out.entries;
      body["tickets_spent"] = out.tickets_spent;
      body["ticket"] = out.tickets_left;
    }
    SendJson(res, body, out.http_status);
  });

  svr.Post(b + "get_user_raffles.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto email = Field(req, "email");
    auto lid = Field(req, "lid");
    if (!email || !lid) return SendBadRequest(res, "email and lid are required");
    store_.DrawEnded(Now());
    auto rows = store_.UserRaffles(*email, *lid);
    // No rows object means the account is unknown; a known user without entries still gets success
    // with an empty array.
    if (!rows) return SendJson(res, {{"status", "error"}, {"message", "Unknown user."}}, 403);
    json list = json::array();
    for (const UserRaffleRow& r : *rows)
      list.push_back({{"raffle_title", r.title},
                      {"raffle_date", FormatUtc(r.date)},
                      {"entry_count", r.entries},
                      {"result", r.result}});
    SendJson(res, {{"status", "success"}, {"raffles", list}});
  });

  svr.Get(b + "get_latest_winners.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    store_.DrawEnded(Now());
    json list = json::array();
    // The amount goes out as a JSON number here, while the public list below sends it as text.
    for (const WinnerRow& w : store_.LatestWinners(kLatestWinners))
      list.push_back({{"raffle_name", w.raffle_name},
                      {"email", w.masked_email},
                      {"prize_amount", UnitsNumber(w.amount_micro)},
                      {"prize_type", w.prize_type},
                      {"won_at", FormatUtc(w.won_at)}});
    SendJson(res, {{"status", "success"}, {"winners", list}});
  });

  // Public: masked e-mails and USDT prizes only (the panel writes " USDT" after each amount).
  svr.Get(b + "get_raffle_winners.php", [this](const Request&, Response& res) {
    store_.DrawEnded(Now());
    json list = json::array();
    for (const WinnerRow& w : store_.LatestWinners(kLatestWinners)) {
      // The filter runs after the limit, so this list can be shorter than the keyed one.
      if (w.prize_type != "usdt") continue;
      list.push_back({{"masked_email", w.masked_email}, {"prize", AmountText(w.amount_micro)}, {"won_at", FormatUtc(w.won_at)}});
    }
    SendJson(res, {{"status", "success"}, {"winners", list}});
  });
}

}  // namespace kestrova::backend
