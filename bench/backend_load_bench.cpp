// The stand-in backend under load, side by side with a plain cpp-httplib server that answers the
// same bytes in the same run (the floor that routing, the store and the JSON add to):
//   BM_Throughput/List|Join/clients:N: requests a second with N clients on kept-alive
//     connections, the backend's and the plain server's. Target at 8 clients: ratio_to_plain at
//     least 0.25.
//   BM_ListRaffles/raffles:N/gzip:G: one list request with N raffles of three prizes, asked with
//     gzip (as the app asks) or without. Target: 10,000 under 100 ms, and the time per raffle
//     flat from 100 to 10,000.
//   BM_ProbeWithIdleAndSlowClients: /probe on a fresh connection while 64 idle kept-alive and 64
//     slow clients (a header byte now and then) are connected. Target: under 50 ms.
//   BM_StoreListRaffles, BM_StoreJoin, BM_StoreJoinThreads: the store's part alone, without HTTP.
// The database is a file (WAL), as the backend runs.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/secrets.h"
#include "backend/server.h"

namespace {

using namespace kestrova::backend;
using Clock = std::chrono::steady_clock;

constexpr int64_t kNow = 1804680000;
const std::string kKey = "bench-application-key-0123456789";

std::string TempDb(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() / ("kestrova-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / (tag + ".sqlite")).string();
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
  return path;
}

struct Backend {
  explicit Backend(int raffles, const std::string& tag) {
    ServerOptions o;
    o.app_key = kKey;
    o.db_path = TempDb(tag);
    o.password_iterations = 1;
    o.clock = [] { return kNow; };
    o.log = [](const std::string&) {};
    server = std::make_unique<Server>(o);
    if (!server->Open()) return;
    for (int i = 0; i < raffles; ++i) {
      NewRaffle r;
      r.name = "Raffle " + std::to_string(i);
      r.description = "A raffle with three prizes and a long enough description to be real.";
      r.start_at = kNow - 3600;
      r.end_at = kNow + 30 * 86400 + i;
      r.image = "gold.png";
      r.prizes = {{1, 100000000, "usdt"}, {2, 50000000, "usdt"}, {3, 10000000, "ticket"}};
      server->store().AddRaffle(r);
    }
    for (int i = 0; i < 64; ++i) {
      NewUser u;
      u.email = "load" + std::to_string(i) + "@example.com";
      u.tickets = 1000000000;
      lids.push_back(server->AddUser(u, "pw")->lid);
    }
    server->Start();
  }
  std::unique_ptr<Server> server;
  std::vector<std::string> lids;
};

std::string JoinBody(const std::string& lid) { return "raffle_id=1&tickets=1&lid=" + lid; }

// A plain cpp-httplib server answering the given bytes on the same two paths.
struct Plain {
  Plain(std::string list, std::string join) {
    svr.set_tcp_nodelay(true);
    svr.Get("/kestrova/get_active_raffles.php", [list](const httplib::Request&, httplib::Response& res) {
      res.set_content(list, "application/json");
    });
    svr.Post("/kestrova/join_raffle.php", [join](const httplib::Request&, httplib::Response& res) {
      res.set_content(join, "application/json");
    });
    port = svr.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Plain() {
    svr.stop();
    thread.join();
  }
  httplib::Server svr;
  int port = 0;
  std::thread thread;
};

// N client threads on kept-alive connections for a fixed stretch; requests a second.
double Load(int port, int clients, bool join, const std::vector<std::string>& lids, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<long> done{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      httplib::Headers h{{"X-Auth-Key", kKey}, {"Accept-Encoding", "gzip"}};
      const std::string body = JoinBody(lids[c % lids.size()]);
      while (!stop) {
        auto r = join ? cli.Post("/kestrova/join_raffle.php", h, body, "application/x-www-form-urlencoded")
                      : cli.Get("/kestrova/get_active_raffles.php", h);
        if (r && r->status == 200) ++done;
      }
    });
  }
  auto t = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : threads) th.join();
  return done / std::chrono::duration<double>(Clock::now() - t).count();
}

// The bytes the backend answers, for the plain server to answer the same.
std::pair<std::string, std::string> Bytes(Backend& b) {
  httplib::Client cli("127.0.0.1", b.server->port());
  httplib::Headers h{{"X-Auth-Key", kKey}};
  auto list = cli.Get("/kestrova/get_active_raffles.php", h);
  auto join = cli.Post("/kestrova/join_raffle.php", h, JoinBody(b.lids[0]), "application/x-www-form-urlencoded");
  return {list ? list->body : "", join ? join->body : ""};
}

void BM_Throughput(benchmark::State& state, bool join) {
  const int clients = static_cast<int>(state.range(0));
  Backend backend(12, "load");
  auto [listBytes, joinBytes] = Bytes(backend);
  double rate = 0;
  for (auto _ : state) rate = Load(backend.server->port(), clients, join, backend.lids, 1.0);
  // The plain server on the same bytes in the same run, for the ratio.
  Plain plain(listBytes, joinBytes);
  const double floorRate = Load(plain.port, clients, join, backend.lids, 1.0);
  state.counters["req_per_s"] = rate;
  state.counters["plain_req_per_s"] = floorRate;
  state.counters["ratio_to_plain"] = floorRate > 0 ? rate / floorRate : 0;
}

void BM_ListRaffles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Backend backend(n, "list" + std::to_string(n));
  httplib::Client cli("127.0.0.1", backend.server->port());
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  cli.set_read_timeout(120);
  httplib::Headers h{{"X-Auth-Key", kKey}};
  if (state.range(1)) h.emplace("Accept-Encoding", "gzip");
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = cli.Get("/kestrova/get_active_raffles.php", h);
    if (!r || r->status != 200) state.SkipWithError("list failed");
    else bytes = r->body.size();
  }
  state.counters["raffles"] = n;
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  state.counters["us_per_raffle"] = benchmark::Counter(static_cast<double>(n) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

void BM_ProbeWithIdleAndSlowClients(benchmark::State& state) {
  Backend backend(12, "probe");
  const int port = backend.server->port();
  std::vector<int> fds;
  // 64 idle: one request answered, then the connection kept open without a word.
  for (int i = 0; i < 64; ++i) {
    int fd = Connect(port);
    const std::string req = "GET /probe HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    char buf[512];
    ::recv(fd, buf, sizeof buf, 0);
    fds.push_back(fd);
  }
  // 64 slow: a request begun and fed a byte every 100 ms.
  std::atomic<bool> stop{false};
  std::vector<int> slow;
  for (int i = 0; i < 64; ++i) slow.push_back(Connect(port));
  std::thread feeder([&] {
    const std::string req = "GET /probe?aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    for (size_t i = 0; !stop; ++i) {
      for (int fd : slow) ::send(fd, &req[i % req.size()], 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double worst = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(60);
    auto r = cli.Get("/probe");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    worst = std::max(worst, ms);
    if (!r || r->status != 200) state.SkipWithError("probe failed");
    state.SetIterationTime(ms / 1000);
  }
  state.counters["worst_ms"] = worst;
  stop = true;
  feeder.join();
  for (int fd : fds) ::close(fd);
  for (int fd : slow) ::close(fd);
}

BENCHMARK_CAPTURE(BM_Throughput, List, false)->Arg(1)->Arg(8)->Arg(64)->ArgName("clients")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Throughput, Join, true)->Arg(1)->Arg(8)->Arg(64)->ArgName("clients")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListRaffles)
    ->ArgsProduct({{10, 100, 1000, 10000}, {1, 0}})
    ->ArgNames({"raffles", "gzip"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProbeWithIdleAndSlowClients)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The store's part of the list alone.
void BM_StoreListRaffles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Backend backend(n, "store" + std::to_string(n));
  size_t got = 0;
  for (auto _ : state) got = backend.server->store().ListRaffles(kNow).size();
  state.counters["raffles"] = static_cast<double>(got);
}
BENCHMARK(BM_StoreListRaffles)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The store's part of a join alone: one write transaction a call.
void BM_StoreJoin(benchmark::State& state) {
  Backend backend(12, "storejoin");
  size_t i = 0;
  for (auto _ : state) {
    JoinOutcome out = backend.server->store().Join(1, 1, backend.lids[i++ % backend.lids.size()], kNow);
    if (out.status != "success") state.SkipWithError(out.message.c_str());
  }
}
BENCHMARK(BM_StoreJoin)->Unit(benchmark::kMicrosecond);
// The same from 8 threads at once: joins that wait for the writer are written in batches.
void BM_StoreJoinThreads(benchmark::State& state) {
  static std::unique_ptr<Backend> backend;  // made by thread 0; the loop's start and end are barriers
  if (state.thread_index() == 0) backend = std::make_unique<Backend>(12, "storejointhreads");
  size_t i = static_cast<size_t>(state.thread_index());
  for (auto _ : state) {
    JoinOutcome out = backend->server->store().Join(1, 1, backend->lids[i % backend->lids.size()], kNow);
    i += static_cast<size_t>(state.threads());
    if (out.status != "success") state.SkipWithError(out.message.c_str());
  }
  if (state.thread_index() == 0) backend.reset();
}
BENCHMARK(BM_StoreJoinThreads)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace
