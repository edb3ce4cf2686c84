// A POST is never sent twice by the transport. libcurl resends a request on its own when a reused
// connection closes before any reply byte; for a join or a claim that would spend twice.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/http_curl.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

// A raw loopback server: every GET is answered and its connection kept open; every POST is read
// whole, counted and its connection closed without a byte of reply (a proxy that drops the reply
// after the backend committed).
class DroppingServer {
 public:
  DroppingServer() {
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
  ~DroppingServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  int port() const { return port_; }
  int posts() const { return posts_; }
  int gets() const { return gets_; }

 private:
  struct Conn {
    int fd;
    std::string in;
  };

  void Run() {
    std::vector<Conn> conns;
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) conns.push_back({::accept(listen_, nullptr, nullptr), {}});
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
        size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        size_t body = 0;
        if (size_t cl = c.in.find("Content-Length: "); cl != std::string::npos && cl < end)
          body = std::stoul(c.in.substr(cl + 16));
        if (c.in.size() < end + 4 + body) continue;
        bool post = c.in.rfind("POST ", 0) == 0;
        c.in.erase(0, end + 4 + body);
        if (post) {
          ++posts_;
          ::close(c.fd);
          c.fd = -1;
        } else {
          ++gets_;
          const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
          ::send(c.fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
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
  std::atomic<int> posts_{0};
  std::atomic<int> gets_{0};
};

HttpResponse Fetch(CurlHttpClient& http, HttpRequest r) {
  HttpResponse out;
  bool done = false;
  http.Send(std::move(r), [&](const HttpResponse& res) {
    out = res;
    done = true;
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < until) {
    http.Wait(0.01);
    http.Poll();
  }
  EXPECT_TRUE(done);
  return out;
}

TEST(HttpSendOnce, APostWhoseReplyIsDroppedIsSentOnceAndFails) {
  DroppingServer server;
  VirtualClock clock;
  CurlHttpClient http(clock);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/kestrova/";

  // A kept-alive connection first, so the POST would ride on a reused one.
  HttpRequest get;
  get.url = base + "version.txt";
  ASSERT_TRUE(Fetch(http, get).success);

  HttpRequest post;
  post.method = "POST";
  post.url = base + "join_raffle.php";
  post.body = "raffle_id=1&tickets=10";
  HttpResponse r = Fetch(http, post);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.error, "Empty reply from server");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.posts(), 1);

  // The GET connection stays usable afterwards.
  EXPECT_TRUE(Fetch(http, get).success);
  EXPECT_EQ(server.gets(), 2);
}

// Brotli costs the backend ten times gzip's time for the same list; the app asks for gzip only.
TEST(HttpSendOnce, OnlyGzipIsOffered) {
  ScriptServer server;
  server.On("GET", "/a", Reply::Text("x"));
  VirtualClock clock;
  CurlHttpClient http(clock);
  HttpRequest get;
  get.url = server.base() + "a";
  ASSERT_TRUE(Fetch(http, get).success);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Accept-Encoding"), "gzip");
}

}  // namespace
}  // namespace kestrova::testing
