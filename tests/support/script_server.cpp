/*
 * Runs a loopback HTTP or HTTPS server whose answers are scripted by the test. A worker thread
 * records the request, asks Answer() for the route's reply, waits out any hold and then any delay,
 * and finally writes the reply or cuts the connection. One mutex guards routes, records and
 * release counters, and one condition variable serves both the test waiting for requests and the
 * workers waiting for a release or for Stop(). Stopping is final: nothing sets stopping_ back.
 */
#include "tests/support/script_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <exception>

#include "platform/http.h"

namespace kestrova::testing {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// httplib reports the peer's address through pseudo-headers.
bool IsPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  // No real port is -1, so sockets of other families never match.
  return -1;
}

// httplib offers no way to close a connection without answering, so find the accepted socket by
// its two ports and shut it down; the reply httplib then writes goes nowhere (SIGPIPE is blocked
// on the server's threads).
void ShutdownConnection(int serverPort, int remotePort) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // This skips "." and "..", which are not descriptor numbers.
    if (!end || *end != '\0' || fd < 0) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
    if (PortOf(local) != serverPort) continue;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    // Client and server may share this process, so both ports are compared in a fixed direction.
    // With the server on 40000 and the client on 51000, the accepted socket has local 40000 and
    // peer 51000; the client's own socket has them the other way round. The listening socket has
    // no peer and drops out above.
    if (PortOf(peer) != remotePort) continue;
    // The descriptor is shut down but not closed, because httplib still owns it and will close it
    // itself. Closing it here could let the number be reused under httplib.
    shutdown(static_cast<int>(fd), SHUT_RDWR);
  }
  closedir(dir);
}

RecordedRequest Record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  if (auto q = req.target.find('?'); q != std::string::npos) r.query = ParseForm(std::string_view(req.target).substr(q + 1));
  for (const auto& [name, value] : req.headers)
    if (!IsPseudoHeader(name)) r.headers.emplace_back(name, value);
  r.body = req.body;
  std::string type = r.Header("Content-Type");
  // The media type is 33 characters long; comparing just that prefix also accepts a suffix such as
  // "; charset=UTF-8".
  if (type.size() >= 33 && SameName(std::string_view(type).substr(0, 33), "application/x-www-form-urlencoded"))
    r.form = ParseForm(r.body);
  return r;
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return "";
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return true;
  return false;
}

std::string RecordedRequest::Field(std::string_view name) const {
  for (const auto& [n, v] : form)
    if (n == name) return v;
  return "";
}

std::vector<std::string> RecordedRequest::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& [n, v] : form) names.push_back(n);
  return names;
}

ScriptServer::ScriptServer() { Start(std::make_unique<httplib::Server>()); }

ScriptServer::ScriptServer(Tls tls) : tls_(true) {
  auto server = std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str());
  // With an unusable certificate or key nothing is started, port_ stays 0 and ok() is false.
  if (!server->is_valid()) return;
  Start(std::move(server));
}

ScriptServer::~ScriptServer() { Stop(); }

std::string ScriptServer::base() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

void ScriptServer::Start(std::unique_ptr<httplib::Server> server) {
  server_ = std::move(server);
  httplib::Server& svr = *server_;
  svr.set_keep_alive_max_count(1);
  svr.set_keep_alive_timeout(1);
  svr.set_read_timeout(2, 0);
  svr.set_write_timeout(2, 0);
  svr.set_payload_max_length(32u << 20);
  // A held or delayed reply occupies its worker the whole time, so 16 of them at once leave later
  // requests waiting. httplib takes ownership of the queue.
  svr.new_task_queue = [] { return new httplib::ThreadPool(16); };

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec = Record(req);
    {
      // The lock ends with this block because Answer() takes the same non-recursive mutex.
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(rec);
    }
    cv_.notify_all();
    Reply reply = Answer(rec);
    bool go = true;
    // The delay counts from the release, and WaitHeld() may have swapped the reply, so delay and
    // drop are read from the new one.
    if (reply.hold) go = WaitHeld(reply);
    if (go && reply.delaySeconds > 0) go = Sleep(reply.delaySeconds);
    if (!go || reply.drop) {
      ShutdownConnection(port_, req.remote_port);
      return;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, reply.contentType);
  };
  // The pattern matches any path, which leaves the choice of route and the 404 to Answer().
  const char* any = ".*";
  svr.Get(any, handle);
  svr.Post(any, handle);
  svr.Put(any, handle);
  svr.Patch(any, handle);
  svr.Delete(any, handle);
  svr.Options(any, handle);

  int port = svr.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    server_.reset();
    return;
  }
  port_ = port;  // before the thread starts: handlers read it
  thread_ = std::thread([this] {
    // Worker threads are made from this one and inherit the mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    server_->listen_after_bind();
  });
  // Waits up to 500 times 10 ms, about 5 s, so that a constructed server with ok() true is already
  // accepting.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!server_->is_running()) {
    Stop();
    port_ = 0;
  }
}

// The flag is set and the waiters are woken before the join, since the listening thread finishes
// only after its workers do and a held worker would otherwise block it forever. The joinable()
// test lets the destructor run this again after an explicit Stop().
void ScriptServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

ScriptServer& ScriptServer::On(const std::string& method, const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(mu_);
  Route& route = routes_[{method, path}];
  // Queue and handler exclude each other: queuing a reply removes an earlier handler, and setting
  // a handler empties the queue.
  route.handler = nullptr;
  route.queue.push_back(std::move(reply));
  return *this;
}

ScriptServer& ScriptServer::On(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  Route& route = routes_[{method, path}];
  route.queue.clear();
  route.handler = std::move(handler);
  return *this;
}

void ScriptServer::ClearRoutes() {
  std::lock_guard<std::mutex> lock(mu_);
  routes_.clear();
}

void ScriptServer::Reset() {
  // The release counters and held_ stay as they are, because workers inside WaitHeld() still
  // depend on them.
  std::lock_guard<std::mutex> lock(mu_);
  routes_.clear();
  requests_.clear();
}

Reply ScriptServer::Answer(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return Reply::Dropped();
    auto it = routes_.find({request.method, request.path});
    if (it == routes_.end() && request.method == "HEAD") it = routes_.find({"GET", request.path});
    if (it == routes_.end()) return Reply::Text("Not found", 404);
    Route& route = it->second;
    if (!route.handler) {
      if (route.queue.empty()) return Reply::Text("Not found", 404);
      Reply r = route.queue.front();
      // The last reply is never removed: a queue of A, B answers A, B, B, B.
      if (route.queue.size() > 1) route.queue.erase(route.queue.begin());
      return r;
    }
    // The handler is copied and called without the lock, so it may call On() or Requests() without
    // deadlock, and its route may be replaced while it runs. Several workers can call it at the
    // same time, so state it shares needs its own protection.
    handler = route.handler;
  }
  try {
    return handler(request);
  } catch (const std::exception& e) {
    // An exception in a handler becomes a 500 whose body carries the message, which the client
    // under test then receives.
    return Reply::Text(std::string("script handler failed: ") + e.what(), 500);
  } catch (...) {
    return Reply::Text("script handler failed", 500);
  }
}

bool ScriptServer::WaitHeld(Reply& reply) {
  std::unique_lock<std::mutex> lock(mu_);
  // The counter is noted under the lock, so the worker waits for the next release and ignores
  // earlier ones.
  const uint64_t generation = releases_;
  ++held_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return stopping_ || releases_ != generation; });
  --held_;
  cv_.notify_all();
  if (stopping_) return false;
  // If releases_ was 4 when the hold began, the release that ends it is number 5, and replacement
  // 5 is looked up even if release 6 has happened before this thread wakes. The entry is copied
  // and kept because other held requests may need it. A hold flag on the replacement has no
  // effect, as the reply is not held again.
  if (auto it = replacements_.find(generation + 1); it != replacements_.end()) reply = it->second;
  return true;
}

bool ScriptServer::Sleep(double seconds) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
  return !stopping_;
}

void ScriptServer::ReleaseWith(std::optional<Reply> instead) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The counter rises even when nothing is held, and a reply held afterwards waits for the next
    // release. A test should therefore see the expected HeldCount() before it releases.
    ++releases_;
    if (instead) replacements_[releases_] = std::move(*instead);
  }
  cv_.notify_all();
}

void ScriptServer::Release() { ReleaseWith(std::nullopt); }

void ScriptServer::Release(Reply instead) { ReleaseWith(std::move(instead)); }

std::vector<RecordedRequest> ScriptServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Returns a copy, so the caller can read it while workers go on recording.
  return requests_;
}

std::vector<RecordedRequest> ScriptServer::RequestsTo(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

size_t ScriptServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_.size();
}

void ScriptServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.clear();
}

size_t ScriptServer::HeldCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return held_;
}

bool ScriptServer::WaitForRequests(size_t count, double maxSeconds) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Counts the records present now, including those from before the call and those not yet
  // answered; clearing the records starts the count again.
  return cv_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return requests_.size() >= count; });
}

}  // namespace kestrova::testing
