// Helpers shared by the endpoint files (private to backend/).
#pragma once

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <algorithm>
#include <list>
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

// A finished JSON text as the body, moved in (a list reply runs to megabytes); the headers are the
// ones set_content would set.
inline void SendJsonText(httplib::Response& res, std::string text, int status = 200) {
  res.status = status;
  res.body = std::move(text);
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", "application/json");
}

inline void SendJson(httplib::Response& res, const json& body, int status = 200) {
  SendJsonText(res, body.dump(-1, ' ', false, json::error_handler_t::replace), status);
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

inline json UserNotFound() { return {{"status", "error"}, {"message", "User not found"}}; }

// The form field `name`, or nullopt when the request lacks it.
inline std::optional<std::string> Field(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

// The form field `name`, or "" when the request lacks it.
inline std::string FieldOr(const httplib::Request& req, const char* name) { return Field(req, name).value_or(""); }

// Reads the named form fields; answers 400 and returns false when one is missing.
inline bool NeedFields(const httplib::Request& req, httplib::Response& res,
                       std::initializer_list<std::pair<const char*, std::string*>> fields) {
  for (const auto& [name, out] : fields) {
    auto v = Field(req, name);
    if (!v) {
      SendBadRequest(res, std::string("missing field ") + name);
      return false;
    }
    *out = std::move(*v);
  }
  return true;
}

inline std::optional<int64_t> ParseInt(std::string_view text) {
  int64_t v = 0;
  if (text.empty()) return std::nullopt;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// A micro-unit amount as a JSON number of whole units.
inline double UnitsNumber(int64_t micro) { return static_cast<double>(micro) / static_cast<double>(kMicrosPerUnit); }

// The same with at most 4 decimals (balances and ad rewards; the app shows no more).
inline double RoundedUnitsNumber(int64_t micro) { return std::round(static_cast<double>(micro) / 100.0) / 10000.0; }

// Failed sign-ins within a sliding window, counted per (e-mail, client address) and per client
// address. A guesser elsewhere cannot lock an account's owner out, one address cannot spray guesses
// over many e-mails, and a lock ends at most kWindowSeconds after it began (attempts refused while
// locked are not counted). A sign-in holds a place from Begin() until its outcome is known, so
// guesses sent in parallel cannot all pass the check before any of them has failed. The table
// holds at most kMaxEntries keys; the least recently used ones make room for new ones.
class LoginLimiter {
 public:
  static constexpr size_t kMaxFailures = 10;              // per e-mail and address
  static constexpr size_t kMaxAddressFailures = 50;       // per address, any e-mails
  static constexpr int64_t kWindowSeconds = 15 * 60;
  static constexpr size_t kMaxEntries = 100000;

  explicit LoginLimiter(size_t maxEntries = kMaxEntries) : maxEntries_(std::max<size_t>(2, maxEntries)) {}

  // One sign-in in progress. Unless Failed() or Succeeded() is called, it ends without changing
  // the count (a banned account's right password, or an error on the way).
  class Attempt {
   public:
    Attempt(LoginLimiter& limiter, std::string pair, std::string address)
        : limiter_(&limiter), pair_(std::move(pair)), address_(std::move(address)) {}
    Attempt(Attempt&& other) noexcept
        : limiter_(std::exchange(other.limiter_, nullptr)),
          pair_(std::move(other.pair_)),
          address_(std::move(other.address_)) {}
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
      std::exchange(limiter_, nullptr)->End(pair_, address_, outcome == Outcome::Failed ? &now : nullptr,
                                            outcome == Outcome::Succeeded);
    }
    LoginLimiter* limiter_;
    std::string pair_;
    std::string address_;
  };

  // A place for one sign-in, or nullopt while the e-mail (from this address) or the address has
  // used up its attempts.
  std::optional<Attempt> Begin(const std::string& email, const std::string& address, int64_t now) {
    std::lock_guard<std::mutex> lock(mu_);
    std::string pairKey = "e" + address + '\n' + email;
    std::string addressKey = "a" + address;
    Entry& pair = Touch(pairKey, now);
    Entry& addr = Touch(addressKey, now);
    if (pair.failures.size() + pair.pending >= kMaxFailures ||
        addr.failures.size() + addr.pending >= kMaxAddressFailures) {
      DropIfUnused(pairKey);
      DropIfUnused(addressKey);
      return std::nullopt;
    }
    ++pair.pending;
    ++addr.pending;
    return Attempt(*this, std::move(pairKey), std::move(addressKey));
  }

  size_t size() {
    std::lock_guard<std::mutex> lock(mu_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::deque<int64_t> failures;
    size_t pending = 0;
    std::list<std::string>::iterator lru;
  };

  // The entry of `key`, created when missing (evicting the least recently used one when full),
  // marked as most recently used and with its expired failures dropped.
  Entry& Touch(const std::string& key, int64_t now) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      while (entries_.size() >= maxEntries_ && !lru_.empty()) {
        entries_.erase(lru_.front());
        lru_.pop_front();
      }
      it = entries_.emplace(key, Entry{}).first;
      it->second.lru = lru_.insert(lru_.end(), key);
    } else {
      lru_.splice(lru_.end(), lru_, it->second.lru);
    }
    Entry& e = it->second;
    while (!e.failures.empty() && e.failures.front() <= now - kWindowSeconds) e.failures.pop_front();
    return e;
  }

  void DropIfUnused(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.failures.empty() || it->second.pending > 0) return;
    lru_.erase(it->second.lru);
    entries_.erase(it);
  }

  void End(const std::string& pairKey, const std::string& addressKey, const int64_t* failedAt,
           bool succeeded) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const std::string* key : {&pairKey, &addressKey}) {
      auto it = entries_.find(*key);
      if (it == entries_.end()) continue;  // evicted meanwhile
      Entry& e = it->second;
      if (e.pending > 0) --e.pending;
      if (failedAt) e.failures.push_back(*failedAt);
      // The right password clears the e-mail's count from this address, not the address's.
      if (succeeded && key == &pairKey) e.failures.clear();
      DropIfUnused(*key);
    }
  }

  const size_t maxEntries_;
  std::mutex mu_;
  std::map<std::string, Entry> entries_;
  std::list<std::string> lru_;  // keys, least recently used first
};

// The PNG of a QR code of `data` (quiet zone included) centred on a white width x height image;
// nullopt when the data is empty, too long or does not fit.
std::optional<std::string> QrPng(const std::string& data, int width, int height);

class Api {
 public:
  Api(Store& store, const ApiConfig& config);

  void InstallAccountRoutes(httplib::Server& svr);
  void InstallRaffleRoutes(httplib::Server& svr);
  void InstallMinigameRoutes(httplib::Server& svr);
  void InstallAdRoutes(httplib::Server& svr);
  void InstallMissionRoutes(httplib::Server& svr);
  void InstallWalletRoutes(httplib::Server& svr);
  void InstallPeriodicRoutes(httplib::Server& svr);
  void InstallNotificationRoutes(httplib::Server& svr);
  void InstallSiteRoutes(httplib::Server& svr);

  bool KeyOk(const httplib::Request& req) const {
    // The raw value: httplib's getter stops at a NUL, which would let "<key>\0junk" pass.
    auto it = req.headers.find("X-Auth-Key");
    if (it == req.headers.end() || it->second.find('\0') != std::string::npos) return false;
    return SecretEquals(it->second, config_.app_key);
  }
  int64_t Now() const { return config_.now(); }
  std::string PublicBase(const httplib::Request& req) const;

  Store& store_;
  const ApiConfig& config_;
  LoginLimiter limiter_;
  std::string dummy_hash_;  // verified against for unknown e-mails, so timing reveals nothing
};

}  // namespace kestrova::backend
