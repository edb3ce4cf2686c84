#include "backend/http_listener.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrova::backend {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits up to that long between looks at whether the server is stopping.
constexpr int kSliceMs = 100;

// Workers above the core leave after this long without a job.
constexpr auto kSpareWorkerIdle = std::chrono::seconds(30);

class Workers final : public httplib::TaskQueue {
 public:
  Workers(size_t core, size_t max) : core_(core), max_(std::max(core, max)) {
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < core_; ++i) SpawnLocked();
  }
  ~Workers() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mu_);
    JoinExitedLocked();
    jobs_.push_back(std::move(fn));
    if (idle_ < jobs_.size() && threads_.size() < max_) SpawnLocked();
    cv_.notify_one();
  }

  void shutdown() override {
    std::map<std::thread::id, std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
      cv_.notify_all();
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        JoinExitedLocked();
        if (threads_.empty()) return;
        threads.swap(threads_);
      }
      for (auto& [id, t] : threads) t.join();
      threads.clear();
    }
  }

 private:
  void SpawnLocked() {
    std::thread t([this] { Work(); });
    threads_.emplace(t.get_id(), std::move(t));
  }

  void JoinExitedLocked() {
    for (std::thread::id id : exited_) {
      auto it = threads_.find(id);
      if (it == threads_.end()) continue;
      it->second.join();
      threads_.erase(it);
    }
    exited_.clear();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      ++idle_;
      bool got = cv_.wait_for(lock, kSpareWorkerIdle, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) {
        if (stopping_) return;
        if (!got && threads_.size() - exited_.size() > core_) {
          exited_.push_back(std::this_thread::get_id());
          return;
        }
        continue;
      }
      std::function<void()> fn = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
    }
  }

  const size_t core_;
  const size_t max_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> exited_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

// Polls `fd` for `events` until `until`, in slices, giving up when `stopping` turns true.
// Returns the revents seen, or 0 on time-out or stop.
short WaitFor(int fd, short events, SteadyClock::time_point until, const std::function<bool()>& stopping) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    if (left <= 0 || stopping()) return 0;
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
    if (rc > 0) return p.revents;
    if (rc < 0 && errno != EINTR) return POLLERR;
  }
}

void AddressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n)
                : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// Set when the current request's body ran past the limit while it was read, on the worker's own
// thread; read by the post-routing step and the connection loop.
thread_local bool tBodyOverLimit = false;
// Set by the post-routing step when the reply must be the last on its connection; read by the
// plain connection loop (HTTPS keeps httplib's loop, which the reply's own header closes).
thread_local bool tCloseAfterReply = false;

// One connection's byte stream, buffered (httplib reads header lines a byte at a time). Reads
// fail once the current request's deadline has passed, or once its body has run past the limit:
// httplib checks a body by its length, but reads a chunked one (or one without a length) whole.
class ConnStream final : public httplib::Stream {
 public:
  ConnStream(int fd, const ListenerLimits& limits, std::function<bool()> stopping)
      : fd_(fd), limits_(limits), stopping_(std::move(stopping)) {}

  void StartRequest() {
    deadline_ = SteadyClock::now() +
                std::chrono::duration_cast<SteadyClock::duration>(
                    std::chrono::duration<double>(limits_.request_deadline_seconds));
    body_left_ = kUncounted;
    tBodyOverLimit = false;
  }

  // From here on (the request's headers are read) at most `bytes` more are read for its body; a
  // read past them fails and marks the request over the limit.
  void StartBody(size_t bytes) { body_left_ = bytes; }

  bool is_readable() const override { return pos_ < len_; }

  bool is_writable() const override {
    auto until = SteadyClock::now() + std::chrono::seconds(limits_.write_timeout_seconds);
    short ev = WaitFor(fd_, POLLOUT, until, [] { return false; });
    return (ev & POLLOUT) && !(ev & (POLLERR | POLLHUP | POLLNVAL));
  }

  ssize_t read(char* ptr, size_t size) override {
    if (size == 0) return 0;
    if (body_left_ == 0) {
      tBodyOverLimit = true;
      return -1;
    }
    if (body_left_ == kUncounted) return ReadSome(ptr, size);
    ssize_t n = ReadSome(ptr, std::min(size, body_left_));
    if (n > 0) body_left_ -= static_cast<size_t>(n);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  static constexpr size_t kUncounted = static_cast<size_t>(-1);

  ssize_t ReadSome(char* ptr, size_t size) {
    if (pos_ < len_) return Take(ptr, size);
    auto until = std::min(deadline_, SteadyClock::now() + std::chrono::seconds(limits_.read_timeout_seconds));
    if (!(WaitFor(fd_, POLLIN, until, stopping_) & (POLLIN | POLLHUP | POLLERR))) return -1;
    ssize_t n;
    do {
      n = ::recv(fd_, buf_, sizeof buf_, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return n;
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    return Take(ptr, size);
  }

  ssize_t Take(char* ptr, size_t size) {
    size_t n = std::min(size, len_ - pos_);
    std::copy(buf_ + pos_, buf_ + pos_ + n, ptr);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  int fd_;
  const ListenerLimits& limits_;
  std::function<bool()> stopping_;
  SteadyClock::time_point deadline_ = SteadyClock::now();
  size_t body_left_ = kUncounted;
  char buf_[4096];
  size_t pos_ = 0, len_ = 0;
};

// Set by the request set-up and read by the post-routing step, on the worker's own thread.
thread_local bool tAcceptsGzip = false;

// True when an Accept-Encoding value lists gzip (or "*") with a non-zero q.
bool AcceptsGzip(const std::string& value) {
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? value.size() + 1 : comma + 1;
    size_t semi = item.find(';');
    std::string name = item.substr(0, semi);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "gzip" && name != "*") continue;
    if (semi != std::string::npos) {
      std::string params = item.substr(semi + 1);
      size_t q = params.find("q=");
      if (q != std::string::npos && std::strtod(params.c_str() + q + 2, nullptr) <= 0) continue;
    }
    return true;
  }
  return false;
}

bool Compressible(const std::string& type) {
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0;
}

// `in` gzip-compressed at a fast level into `out`; false when that fails or would not be smaller.
// The output goes through a small buffer rather than one of the worst-case size: a list reply of
// megabytes packs to a few percent of that, and the rest would only be zero-filled.
bool GzipSmaller(const std::string& in, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  unsigned char chunk[32 * 1024];
  int rc;
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = deflate(&z, Z_FINISH);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - z.avail_out);
  } while (rc == Z_OK && out.size() < in.size());
  deflateEnd(&z);
  return rc == Z_STREAM_END && out.size() < in.size();
}

void CompressReply(const ListenerLimits& limits, httplib::Response& res) {
  if (!tAcceptsGzip || res.body.size() < limits.gzip_min_bytes || res.has_header("Content-Encoding") ||
      !Compressible(res.get_header_value("Content-Type")))
    return;
  std::string packed;
  if (!GzipSmaller(res.body, packed)) return;
  res.body.swap(packed);
  res.headers.erase("Content-Length");
  res.set_header("Content-Length", std::to_string(res.body.size()));
  res.set_header("Content-Encoding", "gzip");
  res.set_header("Vary", "Accept-Encoding");
}

// The reply to a body over the limit, whoever found it: httplib by the length or a form's size, or
// the stream while a chunked body arrived (httplib then answers 400). The connection closes after.
void ReplyBodyTooLarge(httplib::Response& res) {
  tCloseAfterReply = true;
  res.status = 413;
  res.body = kBodyTooLargeText;
  for (const char* h : {"Content-Type", "Content-Length", "Content-Encoding", "Connection", "Keep-Alive"})
    res.headers.erase(h);
  res.set_header("Content-Type", "text/plain; charset=utf-8");
  res.set_header("Content-Length", std::to_string(res.body.size()));
  res.set_header("Connection", "close");
}

// The methods whose requests httplib reads a body for.
bool MayHaveBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

void NoDelay(int fd) {
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

class PlainListener final : public httplib::Server {
 public:
  explicit PlainListener(ListenerLimits limits) : limits_(std::move(limits)) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    NoDelay(sock);
    auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    ConnStream stream(sock, limits_, stopping);
    for (size_t left = limits_.max_requests_per_connection; left > 0; --left) {
      if (!stream.is_readable()) {
        auto until = SteadyClock::now() + std::chrono::seconds(limits_.idle_seconds);
        if (!WaitFor(sock, POLLIN, until, stopping)) break;  // idle too long, or stopping
      }
      stream.StartRequest();
      tCloseAfterReply = false;
      bool closed = false;
      bool read = false;  // httplib calls the set-up below only for a request it could read
      bool ok = process_request(stream, left == 1 || stopping(), closed, [&](httplib::Request& req) {
        read = true;
        // httplib would pick brotli at its slowest level; the post-routing step compresses.
        tAcceptsGzip = AcceptsGzip(req.get_header_value("Accept-Encoding"));
        req.headers.erase("Accept-Encoding");
        // Counted on the wire: a chunked body's framing counts toward the limit.
        stream.StartBody(limits_.max_body_bytes);
      });
      tAcceptsGzip = false;
      // The rest of a body over the limit is never read: the connection cannot go on. Nor can it
      // after a request that could not be read, whose unread rest would pass for the next request.
      if (!ok || closed || tCloseAfterReply || !read) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  const ListenerLimits limits_;
};

struct BacklogAccess : httplib::Server {
  static int Socket(httplib::Server& s) { return s.*(&BacklogAccess::svr_sock_); }
};

}  // namespace

size_t CoreWorkerCount() { return std::max<size_t>(4, std::thread::hardware_concurrency()); }

std::unique_ptr<httplib::Server> MakeListener(const ListenerLimits& limits, const std::string& tls_cert,
                                              const std::string& tls_key) {
  auto kept = std::make_shared<ListenerLimits>(limits);
  std::unique_ptr<httplib::Server> svr;
  if (!tls_cert.empty() || !tls_key.empty()) {
    svr = std::make_unique<httplib::SSLServer>(tls_cert.c_str(), tls_key.c_str());
    svr->set_tcp_nodelay(true);
  } else {
    svr = std::make_unique<PlainListener>(*kept);
  }
  svr->set_keep_alive_timeout(limits.idle_seconds);
  svr->set_keep_alive_max_count(limits.max_requests_per_connection);
  svr->set_read_timeout(limits.read_timeout_seconds, 0);
  svr->set_write_timeout(limits.write_timeout_seconds, 0);
  svr->new_task_queue = [max = limits.max_workers] { return new Workers(CoreWorkerCount(), max); };
  // httplib keeps a NUL inside a header value but its getters stop at it, so "<key>\0junk" would
  // read as the key. No client of ours sends one: such a request is refused whole.
  const bool tls = !tls_cert.empty() || !tls_key.empty();
  svr->set_pre_routing_handler([tls](const httplib::Request& req, httplib::Response& res) {
    // httplib's own loop (HTTPS) reads a chunked body, or one without a length, whole however long
    // it is: a body there needs a length, which httplib holds to the limit before reading it.
    if (tls && (req.has_header("Transfer-Encoding") || (!req.has_header("Content-Length") && MayHaveBody(req.method)))) {
      res.status = 411;
      res.set_content(kLengthRequiredText, "text/plain; charset=utf-8");
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    for (const auto& [name, value] : req.headers) {
      if (name.find('\0') == std::string::npos && value.find('\0') == std::string::npos) continue;
      tCloseAfterReply = true;  // its body is never read
      res.status = 400;
      res.set_content("Bad request", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  svr->set_payload_max_length(limits.max_body_bytes);
  svr->set_post_routing_handler([kept](const httplib::Request&, httplib::Response& res) {
    if (res.status == 413 || tBodyOverLimit) return ReplyBodyTooLarge(res);
    CompressReply(*kept, res);
  });
  return svr;
}

void WidenBacklog(httplib::Server& server, int backlog) {
  int fd = BacklogAccess::Socket(server);
  if (fd != INVALID_SOCKET) ::listen(fd, backlog);
}

}  // namespace kestrova::backend
