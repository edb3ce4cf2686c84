// Rewarded ads: the token check, single-use challenges, and the signed reward with its nonce store,
// server cooldown and history row.
#include <algorithm>
#include <cstdlib>

#include "backend/secrets.h"
#include "backend/store.h"
#include "platform/crypto.h"

namespace kestrova::backend {
namespace {

constexpr const char* kAdsSchema = R"SQL(
CREATE TABLE IF NOT EXISTS ad_challenges (
  token TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ad_challenges_by_user ON ad_challenges (user_id, used, expires_at);
CREATE TABLE IF NOT EXISTS ad_nonces (
  user_id INTEGER NOT NULL REFERENCES users(id),
  nonce TEXT NOT NULL,
  ts INTEGER NOT NULL,
  PRIMARY KEY (user_id, nonce)
);
CREATE INDEX IF NOT EXISTS ad_nonces_by_ts ON ad_nonces (ts);
CREATE INDEX IF NOT EXISTS history_by_user ON history (user_id, kind, created_at);
)SQL";

constexpr const char* kAdRewardKind = "ad_reward";

// Unix seconds as the app sends them: decimal digits only.
std::optional<int64_t> ParseSeconds(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool IsNonce(const std::string& n) {
  if (n.size() != 32) return false;
  for (char c : n)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The caller holds the lock.
AdRewardConfig ReadAdReward(Db& db) {
  AdRewardConfig out;
  Stmt s(db, "SELECT key, value FROM settings WHERE key IN ('ad_reward_tickets', 'ad_reward_usdt_micro')");
  while (s.Step()) {
    const int64_t v = std::strtoll(s.Text(1).c_str(), nullptr, 10);
    if (s.Text(0) == "ad_reward_tickets") out.tickets = v;
    else out.usdt_micro = v;
  }
  return out;
}

AdRewardOutcome Refused(std::string message) { return {false, std::move(message), 0, 0}; }

}  // namespace

Status Store::MigrateAds() {
  Status st = db_.Exec(kAdsSchema);
  if (!st) return Status::Error("cannot create the rewarded-ad tables: " + st.error);
  return Status::Ok();
}

AdRewardConfig Store::GetAdReward() {
  auto lock = db_.Lock();
  return ReadAdReward(db_);
}

Status Store::SetAdReward(const AdRewardConfig& reward) {
  if (reward.tickets < 0 || reward.usdt_micro < 0) return Status::Error("an ad reward cannot be negative");
  auto lock = db_.Lock();
  Txn txn(db_);
  for (const auto& [k, v] : {std::pair<const char*, int64_t>{"ad_reward_tickets", reward.tickets},
                             std::pair<const char*, int64_t>{"ad_reward_usdt_micro", reward.usdt_micro}}) {
    Status st = Stmt(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)")
                    .Bind(1, k)
                    .Bind(2, std::to_string(v))
                    .Run();
    if (!st) return st;
  }
  return txn.Commit();
}

AdTokenCheck Store::CheckAdToken(const std::string& apiKey, const std::string& lid, const std::string& email,
                                 int64_t now) {
  auto lock = db_.Lock();
  auto user = apiKey.empty() ? std::nullopt : UserWhere("api_key = ?", {apiKey});
  // The key is looked up by index; the lid then exactly, the e-mail in any ASCII letter case.
  if (!user || user->lid != lid || !SameEmail(user->email, email) || AccountOrDeviceBanned(*user))
    return AdTokenCheck::Invalid;
  Stmt c(db_, "SELECT 1 FROM ad_challenges WHERE user_id = ? AND used = 0 AND expires_at > ? LIMIT 1");
  c.Bind(1, user->id).Bind(2, now);
  return c.Step() ? AdTokenCheck::Valid : AdTokenCheck::ChallengeRequired;
}

std::optional<AdChallenge> Store::IssueAdChallenge(const std::string& apiKey, const std::string& deviceId,
                                                   int64_t now) {
  auto lock = db_.Lock();
  auto user = apiKey.empty() ? std::nullopt : UserWhere("api_key = ?", {apiKey});
  if (!user || AccountOrDeviceBanned(*user) || DeviceBanned(kDeviceId, deviceId)) return std::nullopt;
  Txn txn(db_);
  if (!txn.ok()) return std::nullopt;
  // Expired and used ones go; of the unused ones the newest few stay (replies may arrive out of
  // order, so any of them is accepted).
  if (!Stmt(db_, "DELETE FROM ad_challenges WHERE user_id = ? AND (used = 1 OR expires_at <= ?)")
           .Bind(1, user->id)
           .Bind(2, now)
           .Run())
    return std::nullopt;
  if (!Stmt(db_,
            "DELETE FROM ad_challenges WHERE user_id = ?1 AND token NOT IN (SELECT token FROM "
            "ad_challenges WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT ?2)")
           .Bind(1, user->id)
           .Bind(2, kAdChallengesPerUser - 1)
           .Run())
    return std::nullopt;
  AdChallenge out{RandomHexToken(16), now + kAdChallengeLifetimeSeconds};
  if (!Stmt(db_,
            "INSERT INTO ad_challenges (token, user_id, device_id, created_at, expires_at) VALUES (?, ?, ?, ?, ?)")
           .Bind(1, out.token)
           .Bind(2, user->id)
           .Bind(3, deviceId)
           .Bind(4, now)
           .Bind(5, out.expires_at)
           .Run())
    return std::nullopt;
  if (!txn.Commit()) return std::nullopt;
  return out;
}

AdRewardOutcome Store::RewardAd(const AdRewardRequest& req, int64_t now) {
  bool keep = false;
  return Batched([&] { return RewardAdInBatch(req, now, keep); }, [&](const AdRewardOutcome&) { return keep; },
                 Refused("Please try again later."));
}

AdRewardOutcome Store::RewardAdInBatch(const AdRewardRequest& req, int64_t now, bool& keep) {
  auto user = req.api_key.empty() ? std::nullopt : UserWhere("api_key = ?", {req.api_key});
  if (!user) return Refused("Unknown user.");
  if (AccountOrDeviceBanned(*user) || DeviceBanned(kDeviceId, req.device_id))
    return Refused("This account cannot earn rewards.");

  // Signed over the lid and the e-mail as the phone holds it (as registered, or in a letter case it
  // signed in with), with the timestamp and nonce texts as sent.
  auto signedOver = [&](const std::string& email) {
    const std::string expected =
        ComputeHMACSHA256Hex(user->lid + "|" + email + "|" + req.timestamp + "|" + req.nonce, user->api_key);
    return !expected.empty() && SecretEquals(expected, req.signature);
  };
  if (!signedOver(user->email)) {
    const std::vector<std::string> others = SignedInSpellings(user->id);
    if (std::none_of(others.begin(), others.end(), signedOver)) return Refused("Invalid signature.");
  }

  auto ts = ParseSeconds(req.timestamp);
  if (!ts || std::llabs(now - *ts) > kAdTimestampWindowSeconds) return Refused("The request has expired.");
  if (!IsNonce(req.nonce)) return Refused("Invalid nonce.");

  // Nonces older than the window can no longer pass the timestamp test: they need not be kept.
  if (!Stmt(db_, "DELETE FROM ad_nonces WHERE ts < ?").Bind(1, now - kAdTimestampWindowSeconds).Run())
    return Refused("Please try again later.");
  Stmt nonce(db_, "INSERT INTO ad_nonces (user_id, nonce, ts) VALUES (?, ?, ?)");
  if (!nonce.Bind(1, user->id).Bind(2, req.nonce).Bind(3, *ts).Run())
    return Refused(nonce.constraint_failed() ? "This request was already used." : "Please try again later.");

  // From here on the nonce stays spent whatever the outcome, so a refused request cannot be
  // replayed once the reason for its refusal has passed.
  auto refuseKeepingNonce = [&](std::string message) {
    keep = true;
    return Refused(std::move(message));
  };

  {
    // Any unused challenge of the user, whichever device fetched it: a challenge belongs to the
    // user, and the device id it was fetched with is only recorded.
    Stmt c(db_, "SELECT 1 FROM ad_challenges WHERE token = ? AND user_id = ? AND used = 0 AND expires_at > ?");
    c.Bind(1, req.challenge_token).Bind(2, user->id).Bind(3, now);
    if (req.challenge_token.empty() || !c.Step()) return refuseKeepingNonce("Invalid or used challenge.");
  }
  {
    Stmt last(db_, "SELECT MAX(created_at) FROM history WHERE user_id = ? AND kind = ?");
    last.Bind(1, user->id).Bind(2, kAdRewardKind);
    if (last.Step() && !last.IsNull(0) && now - last.Int(0) < kAdServerCooldownSeconds)
      return refuseKeepingNonce("Please wait a little before the next reward.");
  }

  const AdRewardConfig reward = ReadAdReward(db_);
  bool ok = Stmt(db_, "UPDATE users SET tickets = tickets + ?, balance_micro = balance_micro + ? WHERE id = ?")
                .Bind(1, reward.tickets)
                .Bind(2, reward.usdt_micro)
                .Bind(3, user->id)
                .Run()
                .ok;
  ok = ok && Stmt(db_, "UPDATE ad_challenges SET used = 1 WHERE token = ?").Bind(1, req.challenge_token).Run().ok;
  ok = ok && Stmt(db_,
                  "INSERT INTO history (user_id, kind, tickets, amount_micro, created_at, description) "
                  "VALUES (?, ?, ?, ?, ?, 'Rewarded ad')")
                 .Bind(1, user->id)
                 .Bind(2, kAdRewardKind)
                 .Bind(3, reward.tickets)
                 .Bind(4, reward.usdt_micro)
                 .Bind(5, now)
                 .Run()
                 .ok;
  if (!ok) return Refused("Please try again later.");
  keep = true;
  return {true, "Reward granted", reward.tickets, reward.usdt_micro};
}

int64_t Store::AdNonceCount() {
  auto lock = db_.Lock();
  return Stmt(db_, "SELECT COUNT(*) FROM ad_nonces").FirstInt();
}

}  // namespace kestrova::backend
