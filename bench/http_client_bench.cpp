// The app's HTTP client against raw libcurl on the same kept-alive loopback connection to the
// same plain server: BM_AppClientGet and BM_RawCurlGet per request; the ratio
// (app_over_raw on BM_AppClientGet) is the cost of the client's own layer. Target: at most 1.1.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/linux/http_curl.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

// Times blocks of 200 sequential GETs two ways against an in-process server that each benchmark
// starts for itself, and hands the mean seconds per request to the library as manual time. The raw
// side reuses one curl easy handle per block; the app side sends through CurlHttpClient and pumps
// Wait and Poll until the callback fires. Both make one request before starting the clock. The app
// benchmark runs a raw block after each app block, so both sums in its ratio come from the same
// server.
struct Plain {
  Plain() {
    svr.set_tcp_nodelay(true);
    svr.Get("/kestrova/version.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("1.0.0", "text/plain");
    });
    port = svr.bind_to_any_port("127.0.0.1");
    // The port is bound before this thread starts, so url() is already valid when the constructor
    // returns.
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Plain() {
    // Makes listen_after_bind return; without it the join would block forever.
    svr.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/kestrova/version.txt"; }
  httplib::Server svr;
  int port = 0;
  std::thread thread;
};

// Returning less than size * n would make libcurl abort the transfer with a write error.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

double RawPerRequest(const std::string& url, int requests) {
  CURL* e = curl_easy_init();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_perform(e);  // the connection, made once
  auto t = Clock::now();
  for (int i = 0; i < requests; ++i) curl_easy_perform(e);
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  curl_easy_cleanup(e);
  return s / requests;
}

double AppPerRequest(CurlHttpClient& http, const std::string& url, int requests) {
  auto once = [&] {
    bool done = false;
    HttpRequest r;
    r.url = url;
    // The callback writes to a local by reference, so once() must not return before it has run.
    http.Send(r, [&](const HttpResponse&) { done = true; });
    while (!done) {
      http.Wait(0.05);
      http.Poll();
    }
  };
  once();
  auto t = Clock::now();
  for (int i = 0; i < requests; ++i) once();
  return std::chrono::duration<double>(Clock::now() - t).count() / requests;
}

void BM_RawCurlGet(benchmark::State& state) {
  Plain server;
  for (auto _ : state) state.SetIterationTime(RawPerRequest(server.url(), 200));
}
BENCHMARK(BM_RawCurlGet)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_AppClientGet(benchmark::State& state) {
  Plain server;
  VirtualClock clock;
  CurlHttpClient http(clock);
  double app = 0, raw = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double a = AppPerRequest(http, server.url(), 200);
    state.SetIterationTime(a);
    app += a;
    raw += RawPerRequest(server.url(), 200);
    ++rounds;
  }
  // Both sums cover the same rounds, so their quotient is the ratio of the means: 0.0022 over
  // 0.0020 gives 1.1.
  state.counters["app_over_raw"] = raw > 0 ? app / raw : 0;
}
BENCHMARK(BM_AppClientGet)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
