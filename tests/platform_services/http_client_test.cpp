/*
 * Drives CurlHttpClient against loopback servers to check results, time-outs, headers, size
 * limits, certificate checks and object lifetime. A request is queued with Send, and its callback
 * runs later from Poll, so the tests alternate Wait and Poll until the result is in. Two clocks
 * are at work: real time bounds how long a test may wait, while request time-outs follow a
 * VirtualClock that moves only when a test advances it. ScriptServer plays scripted replies and
 * records what it received, and a raw socket is used where the exact header bytes matter.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "platform/linux/http_curl.h"
#include "platform/log.h"
#include "tests/platform_services/test_pki.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Pumps a client in real time (the virtual clock stands still) until `done` holds.
bool Pump(HttpClient& http, const std::function<bool()>& done, double maxSeconds = 5) {
  // This limit is in real time, so a transfer that hangs fails the test instead of blocking it.
  // The condition is tested before the limit, so one that already holds returns true without any
  // polling.
  auto until = Clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    http.Wait(0.01);
    http.Poll();
  }
  return true;
}

// A timeout of 0 means the request has no time-out.
HttpRequest Request(std::string method, std::string url, double timeout = 0) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.timeoutSeconds = timeout;
  return r;
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() {
    previousSink_ = SetLogSink([this](LogLevel, std::string_view t) { logs.emplace_back(t); });
  }
  ~HttpClientTest() override {
    // The client goes first, while the server it may have transfers with is still running. The
    // sink is put back last, because until then it writes into this fixture's logs.
    http.reset();
    server.Stop();
    SetLogSink(previousSink_);
  }

  // The base address ends in a slash, so the leading slash of the path is cut off: "/s200" is
  // appended as "s200". The path must not be empty, since substr(1) would throw.
  std::string Url(const std::string& path) const { return server.base() + path.substr(1); }

  // Sends and pumps until the one result arrives; counts deliveries.
  HttpResponse Fetch(HttpRequest r, CurlHttpClient* client = nullptr) {
    CurlHttpClient& c = client ? *client : *http;
    HttpResponse out;
    int calls = 0;
    c.Send(std::move(r), [&](const HttpResponse& res) {
      out = res;
      ++calls;
    });
    // Callers may rely on Send returning before their callback runs, even for a request that is
    // refused at once.
    EXPECT_EQ(calls, 0) << "done ran inside Send";
    EXPECT_TRUE(Pump(c, [&] { return calls > 0; }));
    // Extra polls after the first delivery give a second one the chance to show up in the count.
    for (int i = 0; i < 3; ++i) c.Poll();
    EXPECT_EQ(calls, 1);
    return out;
  }

  // Members are destroyed in reverse order, so the clock, which the client is built on, has to be
  // declared before it.
  VirtualClock clock;
  ScriptServer server;
  std::unique_ptr<CurlHttpClient> http = std::make_unique<CurlHttpClient>(clock);
  std::vector<std::string> logs;

 private:
  LogSink previousSink_;
};

TEST_F(HttpClientTest, SuccessMeansCompletedBelow400AndTheBodyIsAlwaysKept) {
  struct Case {
    int status;
    bool success;
    const char* error;
  };
  const Case cases[] = {
      {200, true, ""},
      {204, true, ""},
      {399, true, ""},
      {400, false, "HTTP/1.1 400 Bad Request"},
      {401, false, "HTTP/1.1 401 Unauthorized"},
      {404, false, "HTTP/1.1 404 Not Found"},
      {500, false, "HTTP/1.1 500 Internal Server Error"},
      {503, false, "HTTP/1.1 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    // A 204 reply carries no body, so the expected text is empty for that row. Every other row
    // expects its body back, errors included.
    std::string body = c.status == 204 ? "" : "body of " + std::to_string(c.status);
    server.On("GET", "/s" + std::to_string(c.status), Reply::Text(body, c.status));
    HttpResponse r = Fetch(Request("GET", Url("/s" + std::to_string(c.status))));
    EXPECT_EQ(r.success, c.success) << c.status;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.body, body);
  }
  // The server answers a path without a script with 404 and a short text, which must reach the
  // caller like any other error body.
  HttpResponse unknown = Fetch(Request("GET", Url("/nowhere")));
  EXPECT_FALSE(unknown.success);
  EXPECT_EQ(unknown.error, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(unknown.body, "Not found");
}

TEST_F(HttpClientTest, TransportFailuresGiveReadableTexts) {
  int closedPort = 0;
  {
    // The server is started only to obtain a port number. Once it is destroyed at the end of the
    // block nothing listens there, and connecting is refused.
    ScriptServer gone;
    closedPort = gone.port();
  }
  HttpResponse refused = Fetch(Request("GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/x"));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.error, "Cannot connect to destination host");

  server.On("POST", "/drop", Reply::Dropped());
  HttpRequest post = Request("POST", Url("/drop"));
  post.body = "a=1";
  HttpResponse dropped = Fetch(post);
  EXPECT_FALSE(dropped.success);
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.error, "Empty reply from server");
  // One recorded request shows that the POST was not sent again after its reply was lost.
  EXPECT_EQ(server.RequestsTo("/drop").size(), 1u);

  HttpResponse scheme = Fetch(Request("GET", "ftp://127.0.0.1/file"));
  EXPECT_FALSE(scheme.success);
  EXPECT_NE(scheme.error.find("Unsupported protocol"), std::string::npos) << scheme.error;

  HttpResponse malformed = Fetch(Request("GET", "http://"));
  EXPECT_FALSE(malformed.success);
  EXPECT_FALSE(malformed.error.empty());
}

TEST_F(HttpClientTest, TimeOutRunsOnTheInjectedClock) {
  server.On("GET", "/slow", Reply::Held(Reply::Text("late")));
  server.On("GET", "/fast", Reply::Text("ok"));
  HttpResponse result;
  int calls = 0;
  http->Send(Request("GET", Url("/slow"), 5), [&](const HttpResponse& r) {
    result = r;
    ++calls;
  });
  // The request must have reached the server before the clock moves, so that the time-out hits a
  // transfer waiting for its reply.
  ASSERT_TRUE(Pump(*http, [&] { return server.HeldCount() == 1; }));
  // The limit is 5 seconds: at 4.9 the request is still alive, and the further 0.1 reaches the
  // limit exactly, which already counts as timed out.
  clock.Advance(4.9);
  http->Poll();
  EXPECT_EQ(calls, 0);
  clock.Advance(0.1);
  http->Poll();
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, "Request timeout");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(http->InFlight(), 0u);

  server.Release();  // the late answer reaches nobody
  for (int i = 0; i < 5; ++i) http->Poll();
  EXPECT_EQ(calls, 1);
  // A time-out must leave the client usable for later requests.
  EXPECT_TRUE(Fetch(Request("GET", Url("/fast"), 5)).success);
}

TEST_F(HttpClientTest, RealDelaysDoNotTimeOutWithoutVirtualTime) {
  Reply slow = Reply::Text("slow but fine");
  // This delay is real time spent in the server, unlike the virtual seconds the client counts.
  slow.delaySeconds = 0.3;
  server.On("GET", "/slow", slow);
  // No time-out of our own: even a long stretch of clock time lets it finish.
  clock.Advance(3600);
  HttpResponse none = Fetch(Request("GET", Url("/slow"), 0));
  EXPECT_TRUE(none.success);
  EXPECT_EQ(none.body, "slow but fine");
  // A time-out counts clock time, not the real time spent waiting.
  HttpResponse timed = Fetch(Request("GET", Url("/slow"), 0.1));
  EXPECT_TRUE(timed.success) << timed.error;
}

TEST_F(HttpClientTest, PostSendsTheBodyAndHeadersAsGiven) {
  server.On("POST", "/kestrova/register_user.php", Reply::Json(R"({"lid":"L1"})"));
  Form form;
  form.Add("email", "a+b@x.com").Add("referral_code", "ÜNAL & co=1").Add("device_id", "d 1").Add("android_id", "");
  HttpRequest r = Request("POST", Url("/kestrova/register_user.php"));
  r.headers = {{"X-Auth-Key", "TestAppKey0123456789abcdefghijk"}, {"Content-Type", "application/x-www-form-urlencoded"}};
  // The expected body further down is the same encoded text, so the client must pass it on byte
  // for byte. The empty android_id field has to survive as well.
  r.body = form.Encode();
  HttpResponse res = Fetch(r);
  EXPECT_TRUE(res.success) << res.error;
  EXPECT_EQ(res.body, R"({"lid":"L1"})");

  auto sent = server.RequestsTo("/kestrova/register_user.php");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, form.Encode());
  EXPECT_EQ(sent[0].form, (NameValues{{"email", "a+b@x.com"}, {"referral_code", "ÜNAL & co=1"}, {"device_id", "d 1"},
                                      {"android_id", ""}}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), "TestAppKey0123456789abcdefghijk");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // libcurl can add an Expect header to a POST by itself, which makes it wait for an interim reply
  // before sending the body.
  EXPECT_FALSE(sent[0].HasHeader("Expect"));

  HttpRequest json = Request("POST", Url("/kestrova/register_user.php"));
  json.headers = {{"Content-Type", "application/json"}, {"X-API-KEY", "per-user"}};
  json.body = R"({"a":[1,2],"ü":"x"})";
  EXPECT_TRUE(Fetch(json).success);
  auto last = server.Requests().back();
  EXPECT_EQ(last.body, json.body);
  EXPECT_TRUE(last.form.empty());
  EXPECT_EQ(last.Header("X-API-KEY"), "per-user");
  // The same client sent X-Auth-Key with the request before, so this shows that headers do not
  // carry over from one request to the next.
  EXPECT_FALSE(last.HasHeader("X-Auth-Key"));
}

// Reads one request off a raw socket, so the header order on the wire can be checked.
class RawCapture {
 public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back. Listening starts before the thread does, so an early connection waits in the queue until
  // accept is reached.
  RawCapture() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 1);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      // One recv may return only part of the head, so reading goes on until the blank line that
      // ends it, or until the connection closes or fails.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      // The size is reduced by one to leave out the string's terminating zero. MSG_NOSIGNAL turns
      // a closed peer into an error return instead of a SIGPIPE that would end the process.
      send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
      close(c);
    });
  }
  ~RawCapture() {
    // On Linux, shutdown wakes a thread still blocked in accept, so the join can finish even if no
    // client ever connected. The descriptor is closed after the join, when the thread no longer
    // uses it.
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  int port = 0;
  // Filled by the thread before it sends its reply, so tests read it after their request has been
  // answered.
  std::string head;

 private:
  int fd_ = -1;
  std::thread thread_;
};

TEST_F(HttpClientTest, HeadersGoOutInTheGivenOrder) {
  RawCapture raw;
  HttpRequest r = Request("GET", "http://127.0.0.1:" + std::to_string(raw.port) + "/order");
  // The names are in neither ascending nor descending order, so sorting them would be noticed. An
  // empty value needs care with libcurl, which takes a name and colon with nothing after it as an
  // order to remove that header.
  r.headers = {{"X-Zulu", "1"}, {"X-Auth-Key", "k"}, {"X-Alpha", "2"}, {"X-Empty", ""}};
  EXPECT_TRUE(Fetch(r).success);
  // Each search text starts with a line break, so it matches only at the start of a header line.
  // The one for X-Empty stops at the colon, leaving open whether a space follows.
  size_t z = raw.head.find("\r\nX-Zulu: 1\r\n"), k = raw.head.find("\r\nX-Auth-Key: k\r\n"),
         a = raw.head.find("\r\nX-Alpha: 2\r\n"), e = raw.head.find("\r\nX-Empty:");
  ASSERT_NE(z, std::string::npos) << raw.head;
  ASSERT_NE(k, std::string::npos) << raw.head;
  ASSERT_NE(a, std::string::npos) << raw.head;
  ASSERT_NE(e, std::string::npos) << raw.head;
  EXPECT_LT(z, k);
  EXPECT_LT(k, a);
  EXPECT_LT(a, e);
}

TEST_F(HttpClientTest, HeadReadsNoBody) {
  // Only a GET reply is scripted here, and the server uses it for HEAD too. The client must finish
  // on the headers alone, without waiting for the announced body.
  server.On("GET", "/probe", Reply::Text("a body HEAD must not read"));
  HttpResponse r = Fetch(Request("HEAD", Url("/probe"), 5));
  EXPECT_TRUE(r.success) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  ASSERT_EQ(server.RequestsTo("/probe").size(), 1u);
  EXPECT_EQ(server.RequestsTo("/probe")[0].method, "HEAD");

  server.On("HEAD", "/down", Reply::Text("", 503));
  HttpResponse down = Fetch(Request("HEAD", Url("/down"), 5));
  EXPECT_FALSE(down.success);
  EXPECT_EQ(down.error, "HTTP/1.1 503 Service Unavailable");
}

TEST_F(HttpClientTest, RefusedRequestsAlsoAnswerOnceFromPoll) {
  struct Case {
    HttpRequest request;
    const char* error;
  };
  HttpRequest badHeader = Request("GET", Url("/x"));
  // A line break inside a value would start a second header on the wire, so the whole request is
  // refused, not trimmed.
  badHeader.headers = {{"X-Note", "a\r\nX-Injected: 1"}};
  HttpRequest badName = Request("GET", Url("/x"));
  badName.headers = {{"Bad Name", "v"}};
  const Case cases[] = {
      {Request("PUT", Url("/x")), "Unsupported method PUT"},
      {Request("get", Url("/x")), "Unsupported method get"},
      {badHeader, "Invalid request header"},
      {badName, "Invalid request header"},
  };
  for (const Case& c : cases) {
    HttpResponse r = Fetch(c.request);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error, c.error);
  }
  // Each refusal is decided in the client, before anything reaches the server.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpClientTest, ManyInFlightAndDoneMaySendAgain) {
  Reply slow = Reply::Text("one");
  // The delay keeps the four slow requests open while the quick one finishes and sends its
  // follow-up from inside its own callback.
  slow.delaySeconds = 0.2;
  server.On("GET", "/a", slow);
  server.On("GET", "/b", Reply::Text("two"));
  std::vector<std::string> bodies;
  for (int i = 0; i < 4; ++i)
    http->Send(Request("GET", Url("/a")), [&](const HttpResponse& r) { bodies.push_back(r.body); });
  http->Send(Request("GET", Url("/b")), [&](const HttpResponse& r) {
    bodies.push_back(r.body);
    http->Send(Request("GET", Url("/b")), [&](const HttpResponse& again) { bodies.push_back("again " + again.body); });
  });
  // Nothing has been polled yet, so all five requests still count as in flight.
  EXPECT_EQ(http->InFlight(), 5u);
  // Four slow bodies, one quick body and the one from the nested request make six.
  ASSERT_TRUE(Pump(*http, [&] { return bodies.size() == 6; }));
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "one"), 4);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "again two"), 1);
  EXPECT_EQ(http->InFlight(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsTransfersInFlight) {
  server.On("GET", "/held", Reply::Held());
  int calls = 0;
  auto local = std::make_unique<CurlHttpClient>(clock);
  local->Send(Request("GET", Url("/held")), [&](const HttpResponse&) { ++calls; });
  local->Send(Request("PUT", Url("/held")), [&](const HttpResponse&) { ++calls; });  // refused, not yet delivered
  // Waiting for the held request proves it is truly on its way when the client is destroyed. The
  // polling done meanwhile also delivers the refusal.
  ASSERT_TRUE(Pump(*local, [&] { return server.HeldCount() == 1; }));
  local.reset();
  server.Release();
  EXPECT_EQ(calls, 1);  // the refusal was delivered by the Poll above; the held one never is

  // A handler may destroy the client that calls it.
  auto doomed = std::make_unique<CurlHttpClient>(clock);
  server.On("GET", "/ok", Reply::Text("ok"));
  int after = 0;
  doomed->Send(Request("GET", Url("/ok")), [&](const HttpResponse&) { doomed.reset(); });
  doomed->Send(Request("GET", Url("/ok")), [&](const HttpResponse&) { ++after; });
  auto until = Clock::now() + std::chrono::seconds(5);
  // The handler empties this pointer from within Poll, so it is checked before each further use.
  while (doomed && Clock::now() < until) {
    doomed->Wait(0.01);
    doomed->Poll();
  }
  EXPECT_FALSE(doomed);
  // The two transfers may finish in either order. If the destroying handler runs first the other
  // callback is dropped and the count is 0, otherwise it is 1.
  EXPECT_LE(after, 1);
}

TEST_F(HttpClientTest, OversizedBodiesFail) {
  // One byte over the limit is enough to fail, and the part already received is not handed out.
  server.On("GET", "/big", Reply::Text(std::string(CurlHttpClient::kMaxResponseBytes + 1, 'x')));
  server.On("GET", "/fits", Reply::Text(std::string(1 << 20, 'y')));
  HttpResponse big = Fetch(Request("GET", Url("/big")));
  EXPECT_FALSE(big.success);
  EXPECT_EQ(big.error, "Response too large");
  EXPECT_TRUE(big.body.empty());
  EXPECT_EQ(Fetch(Request("GET", Url("/fits"))).body.size(), 1u << 20);
}

TEST_F(HttpClientTest, NothingIsLogged) {
  server.On("POST", "/kestrova/login.php", Reply::Text("secret-reply-body", 401));
  HttpRequest r = Request("POST", Url("/kestrova/login.php"));
  r.headers = {{"X-Auth-Key", "key-value-never-logged"}};
  r.body = "password=hunter2";
  // The two requests fail in different ways, with an error status and without a connection.
  // Neither may leave a trace of key, password or reply in the log.
  Fetch(r);
  Fetch(Request("GET", "http://127.0.0.1:1/"));
  // The message after the check is evaluated only when the check fails, so logs[0] is not touched
  // while the vector is empty.
  EXPECT_TRUE(logs.empty()) << logs[0];
}

class HttpsTest : public HttpClientTest {
 protected:
  HttpsTest() {
    dir = std::filesystem::temp_directory_path() /
          ("kestrova-pki-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    // The outcome is not checked here, because a fatal gtest assertion cannot be used in a
    // constructor. The tests therefore start by asserting pki.ok.
    pki = MakeTestPki(dir.string());
  }
  ~HttpsTest() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  TestPki pki;
};

TEST_F(HttpsTest, CertificatesAndHostNamesAreVerified) {
  ASSERT_TRUE(pki.ok);
  ScriptServer good(ScriptServer::Tls{pki.serverCert, pki.serverKey});
  ScriptServer otherHost(ScriptServer::Tls{pki.otherHostCert, pki.otherHostKey});
  ASSERT_TRUE(good.ok());
  ASSERT_TRUE(otherHost.ok());
  good.On("GET", "/kestrova/version.txt", Reply::Text("1.0.0"));
  otherHost.On("GET", "/kestrova/version.txt", Reply::Text("1.0.0"));
  // The address must use the same host that the certificate is issued for, or the host name check
  // would decide the result.
  ASSERT_EQ(good.base().rfind("https://127.0.0.1:", 0), 0u);

  CurlHttpClient trusting(clock, pki.caFile);
  EXPECT_TRUE(trusting.ok()) << trusting.error();
  HttpResponse ok = Fetch(Request("GET", good.base() + "kestrova/version.txt"), &trusting);
  EXPECT_TRUE(ok.success) << ok.error;
  EXPECT_EQ(ok.body, "1.0.0");

  // The same authority, but the certificate names another host.
  HttpResponse wrongHost = Fetch(Request("GET", otherHost.base() + "kestrova/version.txt"), &trusting);
  EXPECT_FALSE(wrongHost.success);
  EXPECT_EQ(wrongHost.status, 0);
  EXPECT_FALSE(wrongHost.error.empty());

  // Without the local authority the certificate is not trusted.
  HttpResponse untrusted = Fetch(Request("GET", good.base() + "kestrova/version.txt"));
  EXPECT_FALSE(untrusted.success);
  EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
  // Verification fails during the TLS handshake, before the request is sent, so this server has
  // recorded nothing. The other one has seen only the request from the trusting client.
  EXPECT_TRUE(otherHost.Requests().empty());
  EXPECT_EQ(good.Requests().size(), 1u);
}

TEST_F(HttpsTest, AnUnreadableCaFileIsReportedAndTrustsNothingExtra) {
  ASSERT_TRUE(pki.ok);
  CurlHttpClient client(clock, (dir / "missing.pem").string());
  // Construction succeeds even though the file is missing; the problem is reported through ok,
  // error and a single log entry.
  EXPECT_FALSE(client.ok());
  EXPECT_EQ(client.error(), "cannot read CA file " + (dir / "missing.pem").string());
  ASSERT_EQ(logs.size(), 1u);
  ScriptServer good(ScriptServer::Tls{pki.serverCert, pki.serverKey});
  good.On("GET", "/v", Reply::Text("1"));
  // The client stays usable as an object, but without the local authority it must still reject the
  // test certificate.
  EXPECT_FALSE(Fetch(Request("GET", good.base() + "v"), &client).success);
}

}  // namespace
}  // namespace kestrova::testing
