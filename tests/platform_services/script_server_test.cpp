// The scripted server other component tests rely on: its queues, handlers, holds and shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/clock.h"
#include "platform/linux/http_curl.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Runs a real HTTP client against the scripted server over loopback. Members are destroyed in
// reverse order, so the client goes before the server and before the clock it was built with.
class ScriptServerTest : public ::testing::Test {
 protected:
  // Sends a request and returns the delivered response (real time; the virtual clock stands still).
  HttpResponse Call(const std::string& method, const std::string& path, std::string body = "") {
    HttpRequest r;
    r.method = method;
    // The base ends in a slash and the path starts with one, so the first character is dropped:
    // "/q" gives base + "q".
    r.url = server.base() + path.substr(1);
    r.body = std::move(body);
    if (method == "POST") r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    std::optional<HttpResponse> out;
    http.Send(r, [&](const HttpResponse& res) { out = res; });
    Pump([&] { return out.has_value(); });
    // If no response came in time this is a default response, so the caller's checks fail instead
    // of reading an empty optional.
    return out.value_or(HttpResponse{});
  }
  // Drives the client until done() holds. Callbacks arrive while this loop runs, so a test that
  // sends a request must pump before it looks at the result. The limit uses the steady clock,
  // because the virtual one does not advance; false means time ran out.
  bool Pump(const std::function<bool()>& done, double maxSeconds = 5) {
    auto until = Clock::now() + std::chrono::duration<double>(maxSeconds);
    while (!done()) {
      if (Clock::now() > until) return false;
      http.Wait(0.01);
      http.Poll();
    }
    return true;
  }

  VirtualClock clock;
  ScriptServer server;
  CurlHttpClient http{clock};
};

TEST_F(ScriptServerTest, QueuesRepeatTheirLastReplyAndHandlersSeeTheRequest) {
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(server.base(), "http://127.0.0.1:" + std::to_string(server.port()) + "/");
  // Two calls for one route queue two replies; the last stays in force, so the third GET below
  // gets "second" again.
  server.On("GET", "/q", Reply::Text("first")).On("GET", "/q", Reply::Text("second", 201));
  EXPECT_EQ(Call("GET", "/q").body, "first");
  HttpResponse second = Call("GET", "/q");
  EXPECT_EQ(second.body, "second");
  EXPECT_EQ(second.status, 201);
  EXPECT_EQ(Call("GET", "/q").body, "second");

  server.On("POST", "/echo", [](const RecordedRequest& r) { return Reply::Json("{\"email\":\"" + r.Field("email") + "\"}"); });
  // The body is form-encoded: %2B decodes to a plus and %40 to an at sign.
  EXPECT_EQ(Call("POST", "/echo", "email=a%2Bb%40x.com&x=1").body, R"({"email":"a+b@x.com"})");

  EXPECT_EQ(Call("HEAD", "/q").status, 201);  // HEAD falls back to the GET route
  EXPECT_EQ(Call("GET", "/unknown").status, 404);
  EXPECT_EQ(Call("POST", "/q").status, 404);  // routes are by method too

  auto all = server.Requests();
  // Seven calls so far: three GETs of /q, the POST to /echo at index 3, the HEAD, /unknown and the
  // POST to /q. Calls answered with 404 are recorded too, so /q counts 3 + 1 + 1 = 5.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[3].method, "POST");
  EXPECT_EQ(all[3].FieldNames(), (std::vector<std::string>{"email", "x"}));
  EXPECT_EQ(server.RequestsTo("/q").size(), 5u);
  EXPECT_EQ(server.RequestsTo("/unknown")[0].path, "/unknown");

  // Drops the routes along with the records, so /q is unknown afterwards.
  server.Reset();
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(Call("GET", "/q").status, 404);
}

TEST_F(ScriptServerTest, QueryParametersAndHeadersAreRecorded) {
  server.On("GET", "/p", Reply::Text("ok"));
  HttpRequest r;
  // Recorded values are already decoded, A%2B1 becoming A+1, and a parameter with an empty value
  // is kept.
  r.url = server.base() + "p?code=A%2B1&x=";
  r.headers = {{"X-Auth-Key", "k1"}};
  bool done = false;
  http.Send(r, [&](const HttpResponse&) { done = true; });
  ASSERT_TRUE(Pump([&] { return done; }));
  auto rec = server.RequestsTo("/p").at(0);
  EXPECT_EQ(rec.query, (NameValues{{"code", "A+1"}, {"x", ""}}));
  // The lookup ignores case: the header was sent as X-Auth-Key.
  EXPECT_EQ(rec.Header("x-auth-key"), "k1");
  EXPECT_FALSE(rec.HasHeader("REMOTE_ADDR"));
}

TEST_F(ScriptServerTest, HeldRepliesWaitForReleaseAndMayBeReplaced) {
  server.On("GET", "/h", Reply::Held(Reply::Text("own reply")));
  std::vector<std::string> bodies;
  for (int i = 0; i < 2; ++i) {
    HttpRequest r;
    r.url = server.base() + "h";
    http.Send(r, [&](const HttpResponse& res) { bodies.push_back(res.body); });
  }
  // Both requests must have reached the server before Release, or there would be nothing held to
  // let go.
  ASSERT_TRUE(Pump([&] { return server.HeldCount() == 2; }));
  server.Release(Reply::Text("replacement"));
  ASSERT_TRUE(Pump([&] { return bodies.size() == 2; }));
  EXPECT_EQ(bodies, (std::vector<std::string>{"replacement", "replacement"}));

  // The route still holds new requests after a release; this time no replacement is given, so the
  // reply it was set up with goes out.
  HttpRequest r;
  r.url = server.base() + "h";
  http.Send(r, [&](const HttpResponse& res) { bodies.push_back(res.body); });
  ASSERT_TRUE(Pump([&] { return server.HeldCount() == 1; }));
  server.Release();
  ASSERT_TRUE(Pump([&] { return bodies.size() == 3; }));
  EXPECT_EQ(bodies.back(), "own reply");
}

TEST_F(ScriptServerTest, StopEndsHeldRepliesAtOnce) {
  server.On("GET", "/h", Reply::Held());
  Reply slow = Reply::Text("slow");
  // Far longer than the two seconds allowed below, so Stop must break off the delay and not sit it
  // out.
  slow.delaySeconds = 30;
  server.On("GET", "/slow", slow);
  std::vector<HttpResponse> results;
  for (const char* path : {"h", "h", "slow"}) {
    HttpRequest r;
    r.url = server.base() + path;
    http.Send(r, [&](const HttpResponse& res) { results.push_back(res); });
  }
  // The slow request is counted as received but not as held, hence two against three.
  ASSERT_TRUE(Pump([&] { return server.HeldCount() == 2 && server.RequestCount() == 3; }));
  auto start = Clock::now();
  server.Stop();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0);
  ASSERT_TRUE(Pump([&] { return results.size() == 3; }));
  for (const HttpResponse& r : results) {
    // A broken connection still calls back, as a failure with status 0, so no request is left
    // waiting.
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.status, 0);
  }
  server.Stop();  // twice is fine
}

}  // namespace
}  // namespace kestrova::testing
