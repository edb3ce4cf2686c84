// How often the transport puts one request on the wire. libcurl resends a request on its own when
// a reused connection closes before any reply byte: a POST must never go out twice (a join or a
// claim would spend twice), and a GET at most twice, however many dead connections the pool holds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/http_curl.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

struct RawRequest {
  std::string method;
  std::string path;
  int onConnection = 0;  // how many requests this connection carried before this one
};

// What the server does with a request: answer "ok" and keep the connection open, or read it whole
// and close the connection without a byte of reply (a server or proxy that drops the reply).
enum class Action { Answer, Drop };

// A raw HTTP/1.1 loopback server on a thread of its own. Every request is read whole and recorded
// before its action is taken, so a client that has seen the connection close has been counted.
class RawServer {
 public:
  using Policy = std::function<Action(const RawRequest&)>;

  explicit RawServer(Policy policy) : policy_(std::move(policy)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    socklen_t n = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/kestrova/"; }
  void SetPolicy(Policy policy) {
    std::lock_guard lock(mu_);
    policy_ = std::move(policy);
  }
  // The next `n` answers wait until all `n` requests have arrived, so that the client holds `n`
  // connections at once and keeps them pooled afterwards.
  void AnswerTogether(int n) {
    std::lock_guard lock(mu_);
    together_ = n;
  }
  int Count(const std::string& method, const std::string& path = "") const {
    std::lock_guard lock(mu_);
    int n = 0;
    for (const RawRequest& r : requests_) n += r.method == method && (path.empty() || r.path == path);
    return n;
  }
  int connections() const { return accepted_; }

 private:
  struct Conn {
    int fd;
    std::string in;
    int served = 0;
    bool waiting = false;  // answered once the requests answered together have all arrived
  };

  static void SendOk(Conn& c) {
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ::send(c.fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
  }

  // One whole request at the head of `c.in`, or false while it is still arriving.
  bool Take(Conn& c, RawRequest& out) {
    size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    size_t body = 0;
    if (size_t cl = c.in.find("Content-Length: "); cl != std::string::npos && cl < end)
      body = std::stoul(c.in.substr(cl + 16));
    if (c.in.size() < end + 4 + body) return false;
    size_t sp = c.in.find(' ');
    size_t sp2 = c.in.find(' ', sp + 1);
    out = {c.in.substr(0, sp), c.in.substr(sp + 1, sp2 - sp - 1), c.served++};
    c.in.erase(0, end + 4 + body);
    return true;
  }

  void Run() {
    std::vector<Conn> conns;
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        conns.push_back({::accept(listen_, nullptr, nullptr), {}});
        ++accepted_;
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        Conn& c = conns[i - 1];
        char buf[4096];
        ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
        if (got <= 0) {
          ::close(c.fd);
          c.fd = -1;
          continue;
        }
        c.in.append(buf, static_cast<size_t>(got));
        RawRequest r;
        while (c.fd >= 0 && Take(c, r)) {
          std::lock_guard lock(mu_);
          requests_.push_back(r);
          if (policy_(r) == Action::Drop) {
            ::close(c.fd);
            c.fd = -1;
          } else if (together_ > 0) {
            c.waiting = true;
          } else {
            SendOk(c);
          }
        }
      }
      {
        std::lock_guard lock(mu_);
        int waiting = 0;
        for (const Conn& c : conns) waiting += c.fd >= 0 && c.waiting;
        if (together_ > 0 && waiting >= together_) {
          together_ = 0;
          for (Conn& c : conns)
            if (c.fd >= 0 && std::exchange(c.waiting, false)) SendOk(c);
        }
      }
      std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
    }
    for (const Conn& c : conns) ::close(c.fd);
  }

  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mu_;
  Policy policy_;
  int together_ = 0;
  std::vector<RawRequest> requests_;
};

Action Answer(const RawRequest&) { return Action::Answer; }
Action Drop(const RawRequest&) { return Action::Drop; }

// Sends every request at once and pumps until all have their result (in the order given).
std::vector<HttpResponse> FetchAll(CurlHttpClient& http, const std::vector<HttpRequest>& requests) {
  std::vector<HttpResponse> out(requests.size());
  size_t done = 0;
  for (size_t i = 0; i < requests.size(); ++i)
    http.Send(requests[i], [&out, &done, i](const HttpResponse& res) {
      out[i] = res;
      ++done;
    });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (done < requests.size() && std::chrono::steady_clock::now() < until) {
    http.Wait(0.01);
    http.Poll();
  }
  EXPECT_EQ(done, requests.size());
  return out;
}

HttpResponse Fetch(CurlHttpClient& http, HttpRequest r) { return FetchAll(http, {std::move(r)})[0]; }

HttpRequest Get(const std::string& url) {
  HttpRequest r;
  r.url = url;
  return r;
}

// `n` connections left open in the client's pool, each having carried one answered GET.
void FillPool(RawServer& server, CurlHttpClient& http, int n) {
  server.AnswerTogether(n);
  std::vector<HttpRequest> gets;
  for (int i = 0; i < n; ++i) gets.push_back(Get(server.base() + "version.txt"));
  for (const HttpResponse& r : FetchAll(http, gets)) ASSERT_TRUE(r.success) << r.error;
  ASSERT_EQ(server.connections(), n);
}

TEST(HttpSendOnce, APostWhoseReplyIsDroppedIsSentOnceAndFails) {
  RawServer server([](const RawRequest& r) { return r.method == "POST" ? Action::Drop : Action::Answer; });
  VirtualClock clock;
  CurlHttpClient http(clock);

  // A kept-alive connection first, so the POST would ride on a reused one.
  HttpRequest get = Get(server.base() + "version.txt");
  ASSERT_TRUE(Fetch(http, get).success);

  HttpRequest post;
  post.method = "POST";
  post.url = server.base() + "join_raffle.php";
  post.body = "raffle_id=1&tickets=10";
  HttpResponse r = Fetch(http, post);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.error, "Empty reply from server");
  EXPECT_EQ(server.Count("POST"), 1);

  // The GET connection stays usable afterwards.
  EXPECT_TRUE(Fetch(http, get).success);
  EXPECT_EQ(server.Count("GET"), 2);
}

TEST(HttpSendOnce, AGetOrHeadGoesOutAtMostTwiceWhateverThePoolHolds) {
  struct Case {
    const char* name;
    const char* method;
    int pooled;              // connections kept open before the logical requests
    RawServer::Policy then;  // what the server does with the logical requests
    int sent;                // logical requests sent at once
    int sentEach;            // requests the server receives for each
    bool success;
  };
  const Case cases[] = {
      {"answered", "GET", 4, Answer, 1, 1, true},
      {"answered, several at once", "GET", 4, Answer, 3, 1, true},
      {"dropped, no pool", "GET", 0, Drop, 1, 1, false},
      // The original on a pooled connection, one resend on a fresh one; libcurl alone would walk
      // the pool and go out five times.
      {"dropped", "GET", 4, Drop, 1, 2, false},
      {"dropped, two at once", "GET", 6, Drop, 2, 2, false},
      {"dropped probe", "HEAD", 4, Drop, 1, 2, false},
      // Only the pooled connections are dead: the resend on a fresh connection is answered.
      {"pooled connections dead", "GET", 4,
       [](const RawRequest& r) { return r.onConnection > 0 ? Action::Drop : Action::Answer; }, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(Answer);
    VirtualClock clock;
    CurlHttpClient http(clock);
    FillPool(server, http, c.pooled);
    server.SetPolicy(c.then);
    std::vector<HttpRequest> requests;
    for (int i = 0; i < c.sent; ++i) {
      requests.push_back(Get(server.base() + "list-" + std::to_string(i)));
      requests.back().method = c.method;
    }
    std::vector<HttpResponse> results = FetchAll(http, requests);
    for (int i = 0; i < c.sent; ++i) {
      EXPECT_EQ(server.Count(c.method, "/kestrova/list-" + std::to_string(i)), c.sentEach) << "request " << i;
      EXPECT_EQ(results[i].success, c.success) << results[i].error;
      if (!c.success) {
        EXPECT_EQ(results[i].error, "Empty reply from server");
      }
    }
  }
}

// Brotli costs the backend ten times gzip's time for the same list; the app asks for gzip only.
TEST(HttpSendOnce, OnlyGzipIsOffered) {
  ScriptServer server;
  server.On("GET", "/a", Reply::Text("x"));
  VirtualClock clock;
  CurlHttpClient http(clock);
  ASSERT_TRUE(Fetch(http, Get(server.base() + "a")).success);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Accept-Encoding"), "gzip");
}

}  // namespace
}  // namespace kestrova::testing
