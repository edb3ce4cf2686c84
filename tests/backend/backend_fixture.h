// A stand-in backend on an ephemeral loopback port with an in-memory database, a virtual clock and
// a captured request log, plus a small HTTP client that sends forms the way the app does.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/secrets.h"
#include "backend/server.h"
#include "backend/utc_time.h"

namespace kestrova::backend::testing {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

enum class Key { Good, Missing, Wrong };

struct Reply {
  int status = 0;  // 0: no response
  std::string body;
  std::string content_type;
  json Json() const { return json::parse(body, nullptr, false); }
};

// Percent-encodes every byte outside [A-Za-z0-9-._~], as the app's form encoder does.
inline std::string FormEncode(const Fields& fields) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    for (const std::string* s : {&k, &v}) {
      for (unsigned char c : *s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
          out += static_cast<char>(c);
        } else {
          out += '%';
          out += hex[c >> 4];
          out += hex[c & 15];
        }
      }
      if (s == &k) out += '=';
    }
  }
  return out;
}

// Wednesday 2027-03-10 12:00:00 UTC.
inline constexpr int64_t kTestStart = 1804680000;

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = RandomHexToken(16);
    now_ = kTestStart;
    ServerOptions o;
    o.app_key = key_;
    o.password_iterations = 1000;  // the format and code path are the real ones; only cheaper
    o.clock = [this] { return now_.load(); };
    o.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(log_mu_);
      log_.push_back(line);
    };
    Configure(o);
    server_ = std::make_unique<Server>(o);
    Status st = server_->Start();
    ASSERT_TRUE(st.ok) << st.error;
  }

  void TearDown() override {
    if (server_) server_->Stop();
  }

  // Lets a derived fixture change the options before the server starts.
  virtual void Configure(ServerOptions&) {}

  std::unique_ptr<httplib::Client> Client() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    c->set_connection_timeout(15);
    c->set_read_timeout(20);
    return c;
  }

  httplib::Headers KeyHeaders(Key k) const {
    if (k == Key::Good) return {{"X-Auth-Key", key_}};
    if (k == Key::Wrong) return {{"X-Auth-Key", "wrong-" + key_}};
    return {};
  }

  static std::string PathOf(const std::string& file) {
    return file.empty() || file[0] == '/' ? file : "/kestrova/" + file;
  }

  static Reply ToReply(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.body = r->body;
    out.content_type = r->get_header_value("Content-Type");
    return out;
  }

  Reply Post(const std::string& file, const Fields& fields, Key k = Key::Good) {
    return ToReply(Client()->Post(PathOf(file).c_str(), KeyHeaders(k), FormEncode(fields),
                                  "application/x-www-form-urlencoded"));
  }

  Reply Get(const std::string& file, Key k = Key::Good) {
    return ToReply(Client()->Get(PathOf(file).c_str(), KeyHeaders(k)));
  }

  // A user with a known password; fields of NewUser may be adjusted by `edit`.
  UserRecord AddUser(const std::string& email, const std::string& password = "pw-Secret9",
                     int64_t tickets = 0, std::vector<std::pair<std::string, std::string>> devices = {},
                     bool banned = false) {
    NewUser u;
    u.email = email;
    u.tickets = tickets;
    u.devices = std::move(devices);
    u.banned = banned;
    std::string error;
    auto rec = server_->AddUser(u, password, &error);
    EXPECT_TRUE(rec.has_value()) << error;
    return rec.value_or(UserRecord{});
  }

  // An open raffle (started an hour ago, ending in a day) with the given cost and limits.
  int64_t AddRaffle(NewRaffle r) {
    if (r.name.empty()) r.name = "Raffle";
    if (r.start_at == 0) r.start_at = now_ - 3600;
    if (r.end_at == 0) r.end_at = now_ + 86400;
    auto id = server_->store().AddRaffle(r);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }

  // The server logs a request after its reply has gone out, so a test waits for the line.
  std::vector<std::string> LogLines(size_t atLeast = 0) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard<std::mutex> lock(log_mu_);
        if (log_.size() >= atLeast) return log_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(log_mu_);
    return log_;
  }

  std::string key_;
  std::atomic<int64_t> now_{kTestStart};
  std::unique_ptr<Server> server_;
  std::mutex log_mu_;
  std::vector<std::string> log_;
};

}  // namespace kestrova::backend::testing
