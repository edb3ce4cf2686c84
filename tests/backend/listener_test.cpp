// The backend's connection handling: no Nagle stall on kept-alive connections, slow and idle
// clients cut off, workers that grow past the clients holding them, the compression offered, and
// the limits on a request body.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/http_listener.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A raw client socket on loopback.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  // Reads one reply (headers and a Content-Length body); "" when the connection closed first.
  std::string ReadReply(double maxSeconds = 5) {
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    for (;;) {
      size_t end = in_.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t body = 0;
        size_t cl = in_.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) body = std::stoul(in_.substr(cl + 16));
        if (in_.size() >= end + 4 + body) {
          std::string reply = in_.substr(0, end + 4 + body);
          in_.erase(0, end + 4 + body);
          return reply;
        }
      }
      if (!Fill(until)) return "";
    }
  }

  // True when the server closes the connection within `maxSeconds`.
  bool ClosedWithin(double maxSeconds) {
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    while (Fill(until)) {
    }
    return closed_;
  }

 private:
  bool Fill(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    in_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string in_;
};

const std::string kGet = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";

// `size` pseudo-random bytes: any byte value, or hex digits only (which pack to about half).
std::string Noise(size_t size, bool hex) {
  std::string out(size, '\0');
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (char& c : out) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    c = hex ? "0123456789abcdef"[state >> 60] : static_cast<char>(state >> 56);
  }
  return out;
}

// A gzip stream inflated; "" when it is not one.
std::string Gunzip(const std::string& packed) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "";
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buf[16384];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

class ListenerTest : public ::testing::Test {
 protected:
  void Start(ListenerLimits limits) {
    svr_ = MakeListener(limits);
    svr_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    svr_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
      std::string body;
      for (int i = 0; i < 2000; ++i) body += R"({"id":)" + std::to_string(i) + R"(,"name":"Raffle"},)";
      res.set_content(body, "application/json");
    });
    svr_->Get(R"(/noise/(\d+)/(bytes|hex))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Noise(std::stoul(req.matches[1]), req.matches[2] == "hex"), "text/plain");
    });
    port_ = svr_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    WidenBacklog(*svr_, 256);
    thread_ = std::thread([this] { svr_->listen_after_bind(); });
    while (!svr_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~ListenerTest() override {
    if (svr_) svr_->stop();
    if (thread_.joinable()) thread_.join();
  }

  std::unique_ptr<httplib::Server> svr_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(ListenerTest, KeptAliveRequestsAreNotHeldBackByDelayedAcks) {
  Start({});
  RawClient c(port_);
  ASSERT_TRUE(c.connected());
  // The reply's header and body go out as two writes; with Nagle on, each second write waits
  // for the client's delayed ACK (about 40 ms).
  auto t = Clock::now();
  for (int i = 0; i < 20; ++i) {
    c.Send(kGet);
    ASSERT_NE(c.ReadReply().find("hello"), std::string::npos);
  }
  EXPECT_LT(SecondsSince(t), 0.4);
}

TEST_F(ListenerTest, ASlowRequestIsCutOffAtItsDeadline) {
  ListenerLimits limits;
  limits.request_deadline_seconds = 0.5;
  limits.read_timeout_seconds = 5;
  Start(limits);
  RawClient c(port_);
  // One byte every 100 ms never trips the per-read time-out, only the whole-request deadline.
  auto t = Clock::now();
  bool closed = false;
  for (size_t i = 0; i < kGet.size() * 4 && !closed; ++i) {
    c.Send(std::string(1, "GET /hello?aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"[i % 60]));
    closed = c.ClosedWithin(0.1);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(SecondsSince(t), 1.5);
}

TEST_F(ListenerTest, AnIdleKeptAliveConnectionIsClosed) {
  ListenerLimits limits;
  limits.idle_seconds = 1;
  Start(limits);
  RawClient c(port_);
  c.Send(kGet);
  ASSERT_NE(c.ReadReply().find("hello"), std::string::npos);
  EXPECT_TRUE(c.ClosedWithin(3));
}

TEST_F(ListenerTest, IdleAndSlowClientsDoNotHoldEveryWorker) {
  Start({});
  std::vector<std::unique_ptr<RawClient>> hogs;
  const size_t n = 2 * CoreWorkerCount() + 8;
  for (size_t i = 0; i < n; ++i) {
    hogs.push_back(std::make_unique<RawClient>(port_));
    if (i % 2) hogs.back()->Send("GET /hel");  // a request that never completes
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RawClient c(port_);
  auto t = Clock::now();
  c.Send(kGet);
  EXPECT_NE(c.ReadReply(2).find("hello"), std::string::npos);
  EXPECT_LT(SecondsSince(t), 1.0);
}

TEST_F(ListenerTest, RepliesAreGzippedOnlyForClientsThatAcceptGzip) {
  Start({});
  struct Case {
    const char* path;
    const char* accept;
    bool gzip;
  } cases[] = {
      {"/big", "gzip, deflate, br", true},
      {"/big", "br", false},
      {"/big", "gzip;q=0, br", false},
      {"/big", "", false},
      {"/hello", "gzip", false},  // too small to gain
  };
  for (const Case& k : cases) {
    RawClient c(port_);
    std::string req = std::string("GET ") + k.path + " HTTP/1.1\r\nHost: x\r\n";
    if (*k.accept) req += std::string("Accept-Encoding: ") + k.accept + "\r\n";
    c.Send(req + "\r\n");
    std::string reply = c.ReadReply();
    ASSERT_FALSE(reply.empty()) << k.path << " " << k.accept;
    EXPECT_EQ(reply.find("Content-Encoding: gzip") != std::string::npos, k.gzip) << k.path << " " << k.accept;
    EXPECT_EQ(reply.find("Content-Encoding: br"), std::string::npos) << k.accept;
  }
}

// A packed body inflates to the body the route set, however many times it fills the compressor's
// output; one that would not get smaller goes out as it is.
TEST_F(ListenerTest, GzippedBodiesInflateToTheBodySentAndIncompressibleOnesGoPlain) {
  Start({});
  struct Case {
    size_t size;
    bool hex;
    bool gzip;
  } cases[] = {
      {2000, true, true},
      {400000, true, true},  // packs to several hundred kB
      {2000, false, false},
      {400000, false, false},
  };
  for (const Case& k : cases) {
    RawClient c(port_);
    c.Send("GET /noise/" + std::to_string(k.size) + (k.hex ? "/hex" : "/bytes") +
           " HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n");
    std::string reply = c.ReadReply();
    const size_t end = reply.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << k.size << " hex " << k.hex;
    const std::string head = reply.substr(0, end), body = reply.substr(end + 4);
    EXPECT_EQ(head.find("Content-Encoding: gzip") != std::string::npos, k.gzip) << k.size << " hex " << k.hex;
    EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << head;
    const std::string sent = Noise(k.size, k.hex);
    if (k.gzip) {
      EXPECT_LT(body.size(), sent.size());
      EXPECT_TRUE(Gunzip(body) == sent) << k.size << " hex " << k.hex;
    } else {
      EXPECT_TRUE(body == sent) << k.size << " hex " << k.hex;
    }
  }
}

// A request that cannot be read, or is refused before its body is read, leaves the rest of it
// unread, and what follows cannot be told from a next request: it is answered, and the
// connection closes there.
TEST_F(ListenerTest, ARequestThatCannotBeReadClosesItsConnection) {
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  } cases[] = {
      {"a NUL in the request line", std::string("GET /a\0b HTTP/1.1\r\nHost: x\r\n\r\n", 30), "HTTP/1.1 400"},
      {"a request line that is no request", "GARBAGE\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
      {"a body after a request line that is no request",
       "POST /a b HTTP/1.1\r\nContent-Length: 32\r\n\r\nGET /hello HTTP/1.1\r\nHost: y\r\n\r\n", "HTTP/1.1 400"},
      {"a request line over the length limit", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414"},
      {"a Range header that cannot be read",
       "POST /hello HTTP/1.1\r\nRange: bytes=z\r\nContent-Length: 32\r\n\r\nGET /hello HTTP/1.1\r\nHost: y\r\n\r\n",
       "HTTP/1.1 416"},
      {"a NUL in a header of a request with a body",
       std::string("POST /hello HTTP/1.1\r\nX-Junk: a\0b\r\nContent-Length: 32\r\n\r\nGET /hello HTTP/1.1\r\nHost: y\r\n\r\n", 89),
       "HTTP/1.1 400"},
  };
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(port_);
    ASSERT_TRUE(client.connected());
    client.Send(c.request + kGet);
    EXPECT_EQ(client.ReadReply().substr(0, 12), c.status);
    EXPECT_TRUE(client.ClosedWithin(5));
    EXPECT_EQ(client.ReadReply(0), "") << "nothing after the unreadable request is answered";
  }
}

TEST_F(ListenerTest, StoppingDoesNotWaitForIdleConnections) {
  Start({});
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<RawClient>(port_));
    idle.back()->Send(kGet);
    ASSERT_FALSE(idle.back()->ReadReply().empty());
  }
  auto t = Clock::now();
  svr_->stop();
  thread_.join();
  EXPECT_LT(SecondsSince(t), 1.0);
}

}  // namespace
}  // namespace kestrova::backend::testing

// The limits on a request body, through the backend's own routes and error replies.
namespace kestrova::backend::testing {
namespace {

// The backend's body limits: 8 KiB for a form (httplib's own cap on url-encoded bodies), 64 KiB
// for any other body, by its length or, sent in chunks, as it arrives. Over either the reply is
// 413 and says why; at the limit the request reaches its route.
TEST_F(BackendTest, ABodyOverTheLimitGets413WithATextThatSaysSo) {
  struct Case {
    const char* what;
    const char* file;
    const char* type;
    size_t size;
    bool chunked;
    int status;
  } cases[] = {
      {"a form at the limit", "check_email.php", "application/x-www-form-urlencoded", 8 * 1024, false, 400},
      {"a form one byte over", "check_email.php", "application/x-www-form-urlencoded", 8 * 1024 + 1, false, 413},
      {"a JSON body at the limit", "minigame_score_submit.php", "application/json", 64 * 1024, false, 400},
      {"a JSON body one byte over", "minigame_score_submit.php", "application/json", 64 * 1024 + 1, false, 413},
      {"a chunked JSON body well under", "minigame_score_submit.php", "application/json", 1024, true, 400},
      {"a chunked JSON body over", "minigame_score_submit.php", "application/json", 100 * 1024, true, 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body(c.size, 'a');
    std::string request = std::string("POST /kestrova/") + c.file + " HTTP/1.1\r\nHost: x\r\nX-Auth-Key: " + key_ +
                          "\r\nContent-Type: " + c.type + "\r\n";
    if (c.chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx", c.size);
      request += std::string("Transfer-Encoding: chunked\r\n\r\n") + size + "\r\n" + body + "\r\n0\r\n\r\n";
    } else {
      request += "Content-Length: " + std::to_string(c.size) + "\r\n\r\n" + body;
    }
    RawClient client(server_->port());
    ASSERT_TRUE(client.connected());
    client.Send(request);
    const std::string reply = client.ReadReply(20);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << reply;
    if (c.status == 413) {
      EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), "Request body too large.");
      EXPECT_NE(reply.find("Content-Type: text/plain"), std::string::npos) << reply;
      EXPECT_TRUE(client.ClosedWithin(5)) << "the rest of the body is never read";
    } else {
      // The next request on the connection is counted afresh.
      client.Send("GET /kestrova/version.txt HTTP/1.1\r\nHost: x\r\n\r\n");
      EXPECT_EQ(client.ReadReply(20).substr(0, 12), "HTTP/1.1 200");
    }
  }
  EXPECT_EQ(Post("no_such_file.php", {}).body, "Not found");
}

// A request refused before any route runs is answered with a text that names its fault.
TEST_F(BackendTest, ARequestRefusedBeforeItsRouteSaysWhy) {
  struct Case {
    const char* what;
    std::string request;
    const char* status;
    const char* text;
  } cases[] = {
      {"a request line that is no request", "GARBAGE\r\nHost: x\r\n\r\n", "HTTP/1.1 400", "Bad request."},
      {"a request line over the length limit", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414", "Request line too long."},
      {"a Range header that cannot be read", "GET /kestrova/version.txt HTTP/1.1\r\nHost: x\r\nRange: bytes=z\r\n\r\n",
       "HTTP/1.1 416", "Range not satisfiable."},
      {"an unknown path", "GET /kestrova/no_such_file.php HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404",
       "Not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(server_->port());
    ASSERT_TRUE(client.connected());
    client.Send(c.request);
    const std::string reply = client.ReadReply(20);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.substr(0, 12), c.status) << reply;
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), c.text);
  }
}

}  // namespace
}  // namespace kestrova::backend::testing
