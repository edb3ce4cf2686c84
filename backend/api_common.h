// Helpers shared by the endpoint files (private to backend/).
#pragma once

#include <httplib.h>

#include <charconv>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "backend/api.h"
#include "backend/secrets.h"

namespace kestrova::backend {

using json = nlohmann::ordered_json;

inline constexpr const char* kBase = "/kestrova/";

inline void SendJson(httplib::Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

inline void SendText(httplib::Response& res, const std::string& text, int status = 200) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

inline void SendUnauthorized(httplib::Response& res) {
  SendJson(res, {{"status", "error"}, {"message", "Unauthorized"}}, 401);
}

inline void SendBadRequest(httplib::Response& res, const std::string& what) {
  SendJson(res, {{"status", "error"}, {"message", "Bad request: " + what}}, 400);
}

// The form field `name`, or nullopt when the request lacks it.
inline std::optional<std::string> Field(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

inline std::optional<int64_t> ParseInt(std::string_view text) {
  int64_t v = 0;
  if (text.empty()) return std::nullopt;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Failed sign-ins per e-mail within a sliding window. A sign-in holds a place from Begin() until
// its outcome is known, so guesses sent in parallel cannot all pass the check before any of them
// has failed.
class LoginLimiter {
 public:
  static constexpr size_t kMaxFailures = 10;
  static constexpr int64_t kWindowSeconds = 15 * 60;

  // One sign-in in progress. Unless Failed() or Succeeded() is called, it ends without changing
  // the count (a banned account's right password, or an error on the way).
  class Attempt {
   public:
    Attempt(LoginLimiter& limiter, std::string email)
        : limiter_(&limiter), email_(std::move(email)) {}
    Attempt(Attempt&& other) noexcept
        : limiter_(std::exchange(other.limiter_, nullptr)), email_(std::move(other.email_)) {}
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt() { End(Outcome::Neutral, 0); }
    void Failed(int64_t now) { End(Outcome::Failed, now); }
    void Succeeded() { End(Outcome::Succeeded, 0); }

   private:
    enum class Outcome { Neutral, Failed, Succeeded };
    void End(Outcome outcome, int64_t now) {
      if (!limiter_) return;
      std::exchange(limiter_, nullptr)->End(email_, outcome == Outcome::Failed ? &now : nullptr,
                                            outcome == Outcome::Succeeded);
    }
    LoginLimiter* limiter_;
    std::string email_;
  };

  // A place for one sign-in, or nullopt while the e-mail has used up its attempts.
  std::optional<Attempt> Begin(const std::string& email, int64_t now) {
    std::lock_guard<std::mutex> lock(mu_);
    if (entries_.size() > 100000) entries_.clear();  // bounded memory under abuse
    Entry& e = entries_[email];
    while (!e.failures.empty() && e.failures.front() <= now - kWindowSeconds) e.failures.pop_front();
    if (e.failures.size() + e.pending >= kMaxFailures) return std::nullopt;
    ++e.pending;
    return Attempt(*this, email);
  }

 private:
  struct Entry {
    std::deque<int64_t> failures;
    size_t pending = 0;
  };

  void End(const std::string& email, const int64_t* failedAt, bool succeeded) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(email);
    if (it == entries_.end()) return;  // cleared meanwhile
    Entry& e = it->second;
    if (e.pending > 0) --e.pending;
    if (failedAt) e.failures.push_back(*failedAt);
    if (succeeded) e.failures.clear();
    if (e.failures.empty() && e.pending == 0) entries_.erase(it);
  }

  std::mutex mu_;
  std::map<std::string, Entry> entries_;
};

class Api {
 public:
  Api(Store& store, const ApiConfig& config);

  void InstallAccountRoutes(httplib::Server& svr);
  void InstallRaffleRoutes(httplib::Server& svr);
  void InstallSiteRoutes(httplib::Server& svr);

  bool KeyOk(const httplib::Request& req) const {
    if (!req.has_header("X-Auth-Key")) return false;
    return SecretEquals(req.get_header_value("X-Auth-Key"), config_.app_key);
  }
  int64_t Now() const { return config_.now(); }
  std::string PublicBase(const httplib::Request& req) const;

  Store& store_;
  const ApiConfig& config_;
  LoginLimiter limiter_;
  std::string dummy_hash_;  // verified against for unknown e-mails, so timing reveals nothing
};

}  // namespace kestrova::backend
