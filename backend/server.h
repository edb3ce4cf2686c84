// kestrova::backend::Server: the stand-in backend as a library. It owns the store (SQLite), the
// HTTP(S) listener on a background thread pool, and the routes of api.h.
//
//   ServerOptions o;
//   o.app_key = "...";                 // required
//   o.password_iterations = 1000;      // tests may lower the PBKDF2 cost
//   Server s(o);
//   if (Status st = s.Start(); !st) ...  // port() then names the bound port
//   s.store().SetTickets(lid, 5);      // direct state access for tests
//   s.Stop();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backend/api.h"
#include "backend/secrets.h"
#include "backend/status.h"
#include "backend/store.h"

namespace httplib {
class Server;
}

namespace kestrova::backend {

inline constexpr int kDefaultPort = 8787;

struct ServerOptions {
  std::string db_path = ":memory:";
  std::string app_key;           // the X-Auth-Key clients must send; required
  std::string seed_path;         // applied once, to a database that was never seeded; "" = none
  std::string images_dir;        // raffle image folder; "" = the seed's (default: "images" beside it)
  std::string host = "127.0.0.1";
  int port = 0;                  // 0 = an ephemeral port
  std::string tls_cert;          // both set: HTTPS
  std::string tls_key;
  int password_iterations = kDefaultPasswordIterations;
  std::function<int64_t()> clock;                   // unix seconds; default: the system clock
  std::function<void(const std::string&)> log;      // one line per request; default: stderr
  // Base of image addresses ("https://example.com/kestrova/"); "" = the listener's own address
  // (loopback for a wildcard host). Never taken from a request's Host header.
  std::string public_base_url;
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the database and applies the seed when the database is fresh. Start() calls it when it
  // has not run yet; calling it first lets a caller set state before the listener opens.
  Status Open();
  // Binds host:port (port 0 picks a free one) and serves on a background thread. Returns once the
  // listener accepts connections.
  Status Start();
  // Stops accepting, finishes in-flight requests and joins the thread. Safe to call twice.
  void Stop();

  int port() const { return bound_port_; }
  bool tls() const;
  // "http(s)://host:port/kestrova/"
  std::string base_url() const;
  int64_t Now() const;

  Store& store() { return store_; }

  // --- conveniences for tests (the rest is on store())
  // Adds a user whose password is `password` (hashed here); other fields as in NewUser.
  std::optional<UserRecord> AddUser(NewUser user, const std::string& password,
                                    std::string* error = nullptr);
  std::optional<int64_t> UserTickets(const std::string& lid);
  Status BanUser(const std::string& lid) { return store_.SetUserBanned(lid, true); }
  Status SetSettings(const ServerSettings& s) { return store_.SetSettings(s); }
  Status SetVersion(const std::string& v) { return store_.SetVersion(v); }
  int64_t CountEntries(int64_t raffleId) { return store_.EntryCount(raffleId); }
  // Call before Start() or while no request is in flight.
  void SetImagesDir(const std::string& dir) { config_.images_dir = dir; }

 private:
  ServerOptions options_;
  Store store_;
  ApiConfig config_;
  std::unique_ptr<httplib::Server> http_;
  std::shared_ptr<Api> api_;
  std::thread thread_;
  bool opened_ = false;
  int bound_port_ = 0;
};

}  // namespace kestrova::backend
