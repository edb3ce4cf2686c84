// The mini-game's signed score submission and ad bonus, and the unsigned ticket update, which is
// refused. The app reads these replies only as success (HTTP status below 400) or failure, so
// every refusal is an HTTP error status.

#include "backend/api_common.h"
#include "platform/crypto.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

// A signature older or newer than this (phone clocks drift) is refused.
constexpr int64_t kSignatureWindowSeconds = 300;

void Refuse(Response& res, int status, const std::string& message) {
  SendJson(res, {{"status", "error"}, {"message", message}}, status);
}

bool IsHex(const json& v, size_t length) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() != length) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// An integer member within [lo, hi]; JSON numbers with a fraction or an exponent do not count.
std::optional<int64_t> IntMember(const json& body, const char* name, int64_t lo, int64_t hi) {
  auto it = body.find(name);
  if (it == body.end() || !(it->is_number_integer() || it->is_number_unsigned())) return std::nullopt;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<std::string> StringMember(const json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

struct Signed {
  std::string lid;
  int64_t amount = 0;  // the score, or the bonus tickets
  int64_t timestamp = 0;
  std::string sessionId;  // score submissions only
  std::string nonce;
  std::string email;  // ad bonus only; "" when absent
};

// Reads and checks a signed body: its fields (400), its signature (401) and its time (401).
// `amountName` is "score" or "ticket"; the score message carries a session id.
std::optional<Signed> ReadSigned(const Request& req, Response& res, const std::string& key, int64_t now,
                                 const char* amountName, bool withSession) {
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    SendBadRequest(res, "the body is not a JSON object");
    return std::nullopt;
  }
  Signed s;
  auto lid = StringMember(body, "lid");
  auto amount = IntMember(body, amountName, 1, INT32_MAX);
  auto timestamp = IntMember(body, "timestamp", 0, INT64_MAX / 2);
  const json& nonce = body.contains("nonce") ? body["nonce"] : json();
  const json& hmac = body.contains("hmac") ? body["hmac"] : json();
  const json& session = body.contains("session_id") ? body["session_id"] : json();
  if (!lid || lid->empty() || lid->size() > 128 || !amount || !timestamp || !IsHex(nonce, 32) || !IsHex(hmac, 64) ||
      (withSession && !IsHex(session, 32))) {
    SendBadRequest(res, "missing or malformed fields");
    return std::nullopt;
  }
  if (body.contains("email")) {
    auto email = StringMember(body, "email");
    if (!email) {
      SendBadRequest(res, "email is not a string");
      return std::nullopt;
    }
    s.email = *email;
  }
  s.lid = *lid;
  s.amount = *amount;
  s.timestamp = *timestamp;
  s.nonce = nonce.get<std::string>();
  if (withSession) s.sessionId = session.get<std::string>();
  // The message is rebuilt from the values as received: integers in plain decimal.
  std::string message = s.lid + "|" + std::to_string(s.amount) + "|";
  if (withSession) message += s.sessionId + "|";
  message += std::to_string(s.timestamp) + "|" + s.nonce;
  if (!ConstantTimeEquals(ComputeHMACSHA256Hex(message, key), hmac.get<std::string>())) {
    Refuse(res, 401, "bad signature");
    return std::nullopt;
  }
  if (s.timestamp < now - kSignatureWindowSeconds || s.timestamp > now + kSignatureWindowSeconds) {
    Refuse(res, 401, "stale request");
    return std::nullopt;
  }
  return s;
}

void SendOutcome(Response& res, const MinigameOutcome& out) {
  switch (out.kind) {
    case MinigameOutcome::Credited: return SendJson(res, {{"status", "success"}, {"tickets", out.tickets}});
    case MinigameOutcome::Replayed: return Refuse(res, 409, "already used");
    case MinigameOutcome::UnknownUser: return Refuse(res, 404, "User not found");
    case MinigameOutcome::Banned: return Refuse(res, 403, "User is banned");
    case MinigameOutcome::TooMany: return Refuse(res, 429, "too many runs");
    case MinigameOutcome::Implausible: return Refuse(res, 422, "implausible score");
    case MinigameOutcome::NoRun: return Refuse(res, 409, "no run to double");
    case MinigameOutcome::EmailMismatch: return Refuse(res, 403, "e-mail does not match the user");
    case MinigameOutcome::Failed: return Refuse(res, 500, "try again later");
  }
}

}  // namespace

void Api::InstallMinigameRoutes(httplib::Server& svr) {
  const std::string b = kBase;

  svr.Post(b + "minigame_score_submit.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    const int64_t now = Now();
    auto s = ReadSigned(req, res, config_.app_key, now, "score", true);
    if (!s) return;
    SendOutcome(res, store_.SubmitMinigameScore(s->lid, s->amount, s->sessionId, s->nonce, now));
  });

  svr.Post(b + "minigame_ad_reward.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    const int64_t now = Now();
    auto s = ReadSigned(req, res, config_.app_key, now, "ticket", false);
    if (!s) return;
    SendOutcome(res, store_.ClaimMinigameAdBonus(s->lid, s->email, s->amount, s->nonce, now));
  });

  // Unsigned: anyone holding the application key could grant any user tickets. Refused, and
  // nothing changes.
  svr.Post(b + "updateTickets.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    Refuse(res, 403, "disabled");
  });
}

}  // namespace kestrova::backend
