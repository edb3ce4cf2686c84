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

// Failed sign-ins per e-mail within a sliding window.
class LoginLimiter {
 public:
  static constexpr size_t kMaxFailures = 10;
  static constexpr int64_t kWindowSeconds = 15 * 60;

  bool Blocked(const std::string& email, int64_t now) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = failures_.find(email);
    if (it == failures_.end()) return false;
    Trim(it->second, now);
    return it->second.size() >= kMaxFailures;
  }
  void Failed(const std::string& email, int64_t now) {
    std::lock_guard<std::mutex> lock(mu_);
    auto& q = failures_[email];
    Trim(q, now);
    q.push_back(now);
    if (failures_.size() > 100000) failures_.clear();  // bounded memory under abuse
  }
  void Succeeded(const std::string& email) {
    std::lock_guard<std::mutex> lock(mu_);
    failures_.erase(email);
  }

 private:
  static void Trim(std::deque<int64_t>& q, int64_t now) {
    while (!q.empty() && q.front() <= now - kWindowSeconds) q.pop_front();
  }
  std::mutex mu_;
  std::map<std::string, std::deque<int64_t>> failures_;
};

class Api {
 public:
  Api(Store& store, const ApiConfig& config);

  void InstallAccountRoutes(httplib::Server& svr);
  void InstallRaffleRoutes(httplib::Server& svr);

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
