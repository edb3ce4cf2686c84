// Boot, session, sign-in, registration and mission-progress endpoints.
#include "backend/api_common.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

// Shared by the auto-login log, sign-in and consent routes. It is sent with SendJson's default
// status 200, so the client has to read the body to tell it from a success.
json Banned() { return {{"status", "error"}, {"message", "This account is banned."}}; }

// Checks the shape and nothing more: at most 254 bytes, with something on both sides of the first
// '@'. "a@b" passes; "@b" (at == 0) and "a@" (at + 1 == size) do not.
bool PlausibleEmail(const std::string& e) {
  if (e.empty() || e.size() > 254) return false;
  auto at = e.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == e.size()) return false;
  // The bytes are taken as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
  // negative, count as <= 0x20 and be refused.
  for (unsigned char c : e)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

// The handlers share one pattern: read the form fields, ask the store, translate its outcome into
// a reply. They capture `this`, so they reach the store, the limiter and the config through the
// Api for as long as the server runs them.
void Api::InstallAccountRoutes(httplib::Server& svr) {
  using Handler = std::function<void(const Request&, Response&)>;
  // Puts the key check in front of a handler, so a request with a bad key gets its 401 before a
  // field is read or the store is asked. `h` is captured by value because the parameter is gone
  // once `keyed` returns.
  auto keyed = [this](Handler h) {
    return [this, h](const Request& req, Response& res) {
      if (!KeyOk(req)) return SendUnauthorized(res);
      h(req, res);
    };
  };
  const std::string b = kBase;

  // Registered without `keyed`: this route answers without X-Auth-Key.
  svr.Get(b + "version.txt", [this](const Request&, Response& res) {
    SendText(res, store_.GetVersion() + "\n");
  });

  svr.Get(b + "get_settings.php", keyed([this](const Request&, Response& res) {
    // Fetched for each request and not cached here, so the reply follows what the store holds now.
    ServerSettings s = store_.GetSettings();
    SendJson(res, {{"status", "success"},
                   {"settings",
                    {{"deposit_enabled", s.deposit_enabled},
                     {"withdraw_enabled", s.withdraw_enabled},
                     {"maintenance_mode", s.maintenance_mode},
                     {"deposit_disabled_message", s.deposit_disabled_message},
                     {"withdraw_disabled_message", s.withdraw_disabled_message},
                     {"maintenance_message", s.maintenance_message}}}});
  }));

  svr.Post(b + "auto_login_log.php", keyed([this](const Request& req, Response& res) {
    std::string email, lid;
    if (!NeedFields(req, res, {{"email", &email}, {"lid", &lid}})) return;
    // The ban is tested before LogLogin, so a banned user's visit is not logged. An unknown pair
    // gives no user, falls through, and is answered by LogLogin returning false.
    if (auto u = store_.FindUserByPair(email, lid); u && u->banned) return SendJson(res, Banned());
    if (!store_.LogLogin(email, lid, "auto_login", Now())) return SendJson(res, UserNotFound());
    SendJson(res, {{"status", "success"}});
  }));

  svr.Post(b + "isBanned.php", keyed([this](const Request& req, Response& res) {
    std::string email, lid;
    if (!NeedFields(req, res, {{"email", &email}, {"lid", &lid}})) return;
    // app_version is accepted and not used: the client understands nothing but "banned".
    switch (store_.CheckBan(email, lid)) {
      case BanState::Banned: return SendJson(res, {{"status", "banned"}});
      case BanState::Active: return SendJson(res, {{"status", "active"}});
      case BanState::NotFound: return SendJson(res, {{"status", "not_found"}});
    }
  }));

  svr.Post(b + "get_user_data.php", keyed([this](const Request& req, Response& res) {
    std::string email, lid;
    if (!NeedFields(req, res, {{"email", &email}, {"lid", &lid}})) return;
    auto u = store_.FindUserByPair(email, lid);
    if (!u) return SendJson(res, UserNotFound());
    if (u->banned) return SendJson(res, {{"status", "error"}, {"message", "User is banned"}});
    // The balance goes out with four decimals: 1234567 micro-units become 12345.67, round to 12346
    // and are sent as 1.2346.
    SendJson(res, {{"status", "success"},
                   {"message", ""},
                   {"balance", RoundedUnitsNumber(u->balance_micro)},
                   {"ticket", u->tickets},
                   {"ref_code", u->ref_code},
                   {"lid", u->lid},
                   {"api_key", u->api_key}});
  }));

  svr.Post(b + "check_email.php", keyed([this](const Request& req, Response& res) {
    std::string email, deviceId, androidId;
    if (!NeedFields(req, res, {{"email", &email}, {"device_id", &deviceId}, {"android_id", &androidId}}))
      return;
    // The replies are bare words in plain text, not JSON. When several cases apply, CheckEmail
    // decides which one is reported.
    switch (store_.CheckEmail(email, deviceId, androidId)) {
      case EmailCheck::Banned: return SendText(res, "banned");
      case EmailCheck::EmailExists: return SendText(res, "email exists");
      case EmailCheck::DeviceExists: return SendText(res, "device exists");
      case EmailCheck::New: return SendText(res, "new");
    }
  }));

  svr.Post(b + "login.php", keyed([this](const Request& req, Response& res) {
    std::string email, password;
    if (!NeedFields(req, res, {{"email", &email}, {"password", &password}})) return;
    // Read once, so that the limiter's window, a recorded failure and the login log agree on the
    // time.
    const int64_t now = Now();
    // Failures count per e-mail in any letter case, as sign-in matches it: a change of case buys
    // no fresh attempts.
    auto attempt = limiter_.Begin(FoldEmailCase(email), req.remote_addr, now);
    // Refused before the lookup and the hash, so a locked-out caller costs no PBKDF2 run.
    if (!attempt)
      return SendJson(res, {{"status", "error"},
                            {"message", "Too many attempts. Please try again later."}});
    auto login = store_.FindLogin(email);
    // The hash is checked outside the database lock, and also for unknown e-mails.
    bool match = VerifyPassword(password, login ? login->password_hash : dummy_hash_);
    // `!login` is tested as well as `match`, because a password that happened to fit the dummy
    // hash must not sign anyone in. Both cases give the same message, so the reply does not tell
    // whether the e-mail exists.
    if (!login || !match) {
      attempt->Failed(now);
      return SendJson(res, {{"status", "error"}, {"message", "Wrong email or password."}});
    }
    // Reached with the right password only, so a wrong guess does not learn of the ban. Neither
    // Failed() nor Succeeded() is called: the destructor of `attempt` frees the place and leaves
    // earlier failures counted.
    if (login->banned) return SendJson(res, Banned());
    attempt->Succeeded();
    // The result is ignored: the sign-in stands even if it could not be logged.
    store_.LogLogin(email, login->lid, "login", now);
    SendJson(res, {{"status", "success"}, {"lid", login->lid}});
  }));

  svr.Post(b + "check_ref_code.php", keyed([this](const Request& req, Response& res) {
    std::string code;
    if (!NeedFields(req, res, {{"code", &code}})) return;
    SendJson(res, {{"valid", store_.RefCodeValid(code)}});
  }));

  svr.Get(b + "get_random_refcode.php", keyed([this](const Request&, Response& res) {
    auto code = store_.RandomRefCode();
    // Unlike most refusals here this one is a 404, since the body of a 200 is taken as the code
    // itself.
    if (!code) return SendText(res, "No referral code available.", 404);
    SendText(res, *code);
  }));

  svr.Post(b + "register_user.php", keyed([this](const Request& req, Response& res) {
    RegisterRequest r;
    if (!NeedFields(req, res, {{"email", &r.email},
                               {"referral_code", &r.referral_code},
                               {"device_id", &r.device_id},
                               {"android_id", &r.android_id}}))
      return;
    // Done first, so that an unusable address costs neither random bytes nor a hash.
    if (!PlausibleEmail(r.email))
      return SendJson(res, {{"status", "error"}, {"message", "Invalid email address."}});
    // The password is issued here, shown once by the app, and only its hash is kept.
    std::string password = RandomFromAlphabet(kPasswordAlphabet, 10);
    // An empty password is treated as a failure to generate one and is not hashed. Both failures
    // thus end as an empty hash, which the next test turns into a 500 before anything is
    // registered.
    r.password_hash = password.empty() ? "" : HashPassword(password, config_.password_iterations);
    if (r.password_hash.empty())
      return SendJson(res, {{"status", "error"}, {"message", "Please try again later."}}, 500);
    RegisterOutcome out = store_.Register(r, Now());
    // A refusal returns without the password, which then belongs to no account.
    if (!out.ok) return SendJson(res, {{"status", "error"}, {"message", out.message}});
    SendJson(res, {{"status", "success"}, {"password", password}, {"lid", out.lid}});
  }));

  svr.Post(b + "update_privacy_terms.php", keyed([this](const Request& req, Response& res) {
    std::string email, lid, privacy, terms;
    if (!NeedFields(req, res, {{"email", &email}, {"lid", &lid}, {"privacy_agreed", &privacy},
                               {"terms_agreed", &terms}}))
      return;
    // Only the exact texts "1" and "0" count; "true", "01" or an empty value give -1 and end in a
    // 400, so consent is not guessed from unclear input.
    auto flag = [](const std::string& v) { return v == "1" ? 1 : v == "0" ? 0 : -1; };
    int p = flag(privacy), t = flag(terms);
    if (p < 0 || t < 0) return SendBadRequest(res, "privacy_agreed and terms_agreed must be 0 or 1");
    if (auto u = store_.FindUserByPair(email, lid); u && u->banned) return SendJson(res, Banned());
    if (!store_.UpdateConsent(email, lid, p, t, Now())) return SendJson(res, UserNotFound());
    SendJson(res, {{"status", "success"}});
  }));

  svr.Post(b + "update_progress.php", keyed([this](const Request& req, Response& res) {
    std::string lid, email, type, subType, amountText;
    if (!NeedFields(req, res, {{"lid", &lid}, {"email", &email}, {"type", &type}, {"sub_type", &subType},
                               {"amount", &amountText}}))
      return;
    // The whole text must be a number that fits int64_t: "12" passes, while "12a", " 12" and "+12"
    // do not. "-5" passes too, so the range is left to UpdateProgress.
    auto amount = ParseInt(amountText);
    if (!amount) return SendBadRequest(res, "amount must be a whole number");
    ProgressOutcome out = store_.UpdateProgress(email, lid, type, subType, *amount, Now());
    switch (out.kind) {
      case ProgressOutcome::UnknownUser: return SendJson(res, UserNotFound());
      case ProgressOutcome::NoMission: return SendJson(res, {{"status", "no_mission"}});
      case ProgressOutcome::Updated: break;
    }
    // Read only after Updated, as the other outcomes have returned. "status" in this reply is the
    // mission's own state, not "success".
    const MissionState& m = out.mission;
    SendJson(res, {{"mission_id", m.mission_id},
                   {"type", m.type},
                   {"title", m.title},
                   {"progress", m.progress},
                   {"target", m.target},
                   {"status", m.status}});
  }));
}

}  // namespace kestrova::backend
