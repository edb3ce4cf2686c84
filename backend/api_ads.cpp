// Rewarded ads: the token check, the challenge and the signed reward. These three identify the
// user by the per-user key in X-API-KEY and carry no X-Auth-Key.
#include "backend/api_common.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kApiKeyHeader = "X-API-KEY";

// The per-user key, or nullopt (and a 401) when the request carries none.
std::optional<std::string> ApiKey(const Request& req, Response& res) {
  // An empty header counts as a missing one, so the store is not asked about an empty key.
  if (!req.has_header(kApiKeyHeader) || req.get_header_value(kApiKeyHeader).empty()) {
    SendUnauthorized(res);
    return std::nullopt;
  }
  return req.get_header_value(kApiKeyHeader);
}

}  // namespace

// The three routes form a sequence: check_token.php can answer that a challenge is required,
// get_ad_challenge.php issues its token, and reward_ad.php takes one back as challenge_token. The
// key is tested here for presence alone; whether it fits a user is for the store call to decide.
void Api::InstallAdRoutes(httplib::Server& svr) {
  const std::string b = kBase;

  svr.Post(b + "check_token.php", [this](const Request& req, Response& res) {
    auto key = ApiKey(req, res);
    // ApiKey has already written the 401, so returning is enough. A request lacking both key and
    // fields therefore gets 401, not 400.
    if (!key) return;
    std::string lid, email;
    if (!NeedFields(req, res, {{"lid", &lid}, {"email", &email}})) return;
    switch (store_.CheckAdToken(*key, lid, email, Now())) {
      case AdTokenCheck::Valid: return SendJson(res, {{"status", "valid"}, {"message", "Token is valid."}});
      case AdTokenCheck::ChallengeRequired:
        return SendJson(res, {{"status", "challenge_required"}, {"message", "A new challenge is needed."}});
      case AdTokenCheck::Invalid: return SendJson(res, {{"status", "invalid"}, {"message", "Invalid token."}});
    }
  });

  svr.Post(b + "get_ad_challenge.php", [this](const Request& req, Response& res) {
    auto key = ApiKey(req, res);
    if (!key) return;
    std::string deviceId;
    if (!NeedFields(req, res, {{"device_id", &deviceId}})) return;
    auto challenge = store_.IssueAdChallenge(*key, deviceId, Now());
    // One message for every refusal by the store, so the reply does not say which condition
    // failed.
    if (!challenge) return SendJson(res, {{"status", "error"}, {"message", "No challenge for this key."}});
    SendJson(res, {{"status", "success"},
                   {"token", challenge->token},
                   {"expires_at", challenge->expires_at},
                   {"message", ""}});
  });

  svr.Post(b + "reward_ad.php", [this](const Request& req, Response& res) {
    auto key = ApiKey(req, res);
    if (!key) return;
    AdRewardRequest r;
    // Taken from the header and set by hand, as NeedFields fills in form fields only.
    r.api_key = *key;
    if (!NeedFields(req, res,
                    {{"device_id", &r.device_id},
                     {"timestamp", &r.timestamp},
                     {"nonce", &r.nonce},
                     {"signature", &r.signature},
                     {"challenge_token", &r.challenge_token}}))
      return;
    // Nothing here checks the signature, nonce or token. They are handed on as the text received,
    // timestamp included, and RewardAd judges them.
    AdRewardOutcome out = store_.RewardAd(r, Now());
    if (!out.granted) return SendJson(res, {{"status", "error"}, {"message", out.message}});
    // Rounded to four decimals: 12345 micro-units are sent as 0.0123.
    SendJson(res, {{"status", "success"},
                   {"ticket", out.tickets},
                   {"usdt", RoundedUnitsNumber(out.usdt_micro)},
                   {"message", out.message}});
  });
}

}  // namespace kestrova::backend
