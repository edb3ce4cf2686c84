/*
 * Runs the backend's HTTP(S) listener over one store. The constructor fills in a default clock and
 * log and copies what the routes need into config_. Open() prepares the database and applies the
 * seed once; Start() calls it, then sets up the listener, installs the routes, binds, and gives
 * the accept loop to thread_. Stop(), which the destructor also runs, ends that loop and joins the
 * thread before the listener is freed.
 */
#include "backend/server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "backend/api_common.h"
#include "backend/http_listener.h"
#include "backend/seed.h"
#include "platform/log.h"

namespace kestrova::backend {
namespace {

// The body of a reply that no route wrote: what went wrong, in a word or two.
const char* ErrorText(int status) {
  switch (status) {
    case 400: return "Bad request.";
    case 404: return "Not found";
    case 405: return "Method not allowed.";
    case 413: return "Request body too large.";
    case 414: return "Request line too long.";
    case 416: return "Range not satisfiable.";
    case 431: return "Request headers too large.";
    // Codes without a text of their own fall into two groups: 503 gives "Server error.", 403 gives
    // "Request refused."
    default: return status >= 500 ? "Server error." : "Request refused.";
  }
}

}  // namespace

Server::Server(ServerOptions options) : options_(std::move(options)) {
  // Calling an empty std::function throws, so the default must be in place before config_ copies
  // the clock below.
  if (!options_.clock) {
    options_.clock = [] {
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    };
  }
  if (!options_.log) {
    options_.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  }
  config_.app_key = options_.app_key;
  config_.password_iterations = options_.password_iterations;
  config_.now = options_.clock;
  config_.images_dir = options_.images_dir;
  config_.public_base_url = options_.public_base_url;
  config_.tls = tls();
}

Server::~Server() { Stop(); }

// One path alone already counts as TLS, so Start() can refuse half a configuration instead of
// falling back to plain HTTP.
bool Server::tls() const { return !options_.tls_cert.empty() || !options_.tls_key.empty(); }

int64_t Server::Now() const { return options_.clock(); }

std::string Server::base_url() const {
  std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]"
                                                                   : options_.host;
  return std::string(tls() ? "https://" : "http://") + host + ":" + std::to_string(bound_port_) +
         kBase;
}

Status Server::Open() {
  // Start() and AddUser() both come through here, so a repeat call must do nothing. opened_ is set
  // only at the end, so a call after a failure goes through the steps again.
  if (opened_) return Status::Ok();
  if (options_.app_key.empty()) return Status::Error("no application key (app_key) configured");
  if (options_.password_iterations < 1) return Status::Error("password_iterations must be >= 1");
  if (Status st = store_.Open(options_.db_path); !st) return st;
  if (!options_.seed_path.empty()) {
    std::string seedImages;
    if (store_.IsSeeded()) {
      options_.log("database already seeded; seed " + options_.seed_path + " not applied");
      seedImages = SeedImagesDir(options_.seed_path);
    } else {
      SeedResult r =
          ApplySeedFile(store_, options_.seed_path, options_.password_iterations, Now());
      if (!r.status) return r.status;
      // Marked only after the load succeeded, so a failed load is not recorded as done.
      if (Status st = store_.MarkSeeded(); !st) return st;
      seedImages = r.images_dir;
    }
    // A folder set in the options or through SetImagesDir() wins over the seed's.
    if (config_.images_dir.empty()) config_.images_dir = seedImages;
  }
  opened_ = true;
  return Status::Ok();
}

Status Server::Start() {
  if (http_) return Status::Error("already started");
  if (Status st = Open(); !st) return st;
  if (tls() && (options_.tls_cert.empty() || options_.tls_key.empty()))
    return Status::Error("HTTPS needs both a certificate and a key");
  http_ = MakeListener(ListenerLimits{}, options_.tls_cert, options_.tls_key);
  if (!http_->is_valid()) {
    // A non-null http_ means "already started" to the next Start(), so failures up to the bind
    // reset it.
    http_.reset();
    return Status::Error("cannot load TLS certificate " + options_.tls_cert + " or key " +
                         options_.tls_key);
  }
  httplib::Server& svr = *http_;
  // SO_REUSEADDR only: httplib's default adds SO_REUSEPORT, which would let a second backend
  // share the port silently instead of failing to start.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Method, path and status only: never bodies, query strings or header values.
  auto log = options_.log;
  svr.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
    // The decoded path may hold anything a client sent; it is escaped and cut like any log text.
    log(SafeLogText(req.method + " " + req.path) + " " + std::to_string(res.status));
  });
  svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    SendJson(res, {{"status", "error"}, {"message", "Internal error"}}, 500);
  });
  // httplib also calls this for error statuses that a route set itself; the test for an empty body
  // keeps the route's own reply.
  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) SendText(res, ErrorText(res.status), res.status);
  });
  api_ = InstallApi(svr, store_, config_);

  int port = options_.port;
  if (port == 0) {
    port = svr.bind_to_any_port(options_.host);
    if (port < 0) {
      http_.reset();
      return Status::Error("cannot listen on " + options_.host);
    }
  } else if (!svr.bind_to_port(options_.host, port)) {
    http_.reset();
    return Status::Error("cannot listen on " + options_.host + ":" + std::to_string(port));
  }
  bound_port_ = port;
  // This has to follow the bind, since an ephemeral port is known only then. The test reads
  // options_, not config_, so a Start() after Stop() works out the address again.
  if (options_.public_base_url.empty()) {
    std::string host = options_.host;
    // A wildcard is no address to connect to, so loopback replaces it. Brackets come last: "::"
    // becomes "::1", then "[::1]".
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    config_.public_base_url = std::string(tls() ? "https://" : "http://") + host + ":" +
                              std::to_string(port) + kBase;
  }
  WidenBacklog(*http_, 256);
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // listen_after_bind() blocks its thread, so readiness is polled from here: 500 rounds of 10 ms,
  // about 5 seconds at the least before giving up.
  for (int i = 0; i < 500 && !http_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!http_->is_running()) {
    Stop();
    return Status::Error("listener did not start");
  }
  return Status::Ok();
}

void Server::Stop() {
  if (!http_) return;
  // The order matters: stop() lets the accept loop return, join() waits for that, and only then
  // may http_ go, because the thread uses it. api_ is released after the listener that holds the
  // routes.
  http_->stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
  api_.reset();
}

std::optional<UserRecord> Server::AddUser(NewUser user, const std::string& password,
                                          std::string* error) {
  if (Status st = Open(); !st) {
    if (error) *error = st.error;
    return std::nullopt;
  }
  // A hash supplied by the caller is kept, and `password` is then ignored.
  if (user.password_hash.empty()) user.password_hash = HashPassword(password, options_.password_iterations);
  return store_.AddUser(user, error);
}

// nullopt means no such user, as distinct from a user with 0 tickets. Unlike AddUser(), this does
// not open the database first.
std::optional<int64_t> Server::UserTickets(const std::string& lid) {
  auto u = store_.FindUserByLid(lid);
  if (!u) return std::nullopt;
  return u->tickets;
}

}  // namespace kestrova::backend
