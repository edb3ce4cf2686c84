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
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/secrets.h"
#include "backend/server.h"
#include "backend/wallet_address.h"
#include "platform/crypto.h"

namespace {

using namespace kestrova::backend;
using Clock = std::chrono::steady_clock;

constexpr int64_t kNow = 1804680000;
const std::string kKey = "bench-application-key-0123456789";

// The run's own folder, removed when the run ends.
struct TempFolder {
  TempFolder() : path(std::filesystem::temp_directory_path() / ("kestrova-bench-" + std::to_string(::getpid()))) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

std::string TempDb(const std::string& tag) {
  static TempFolder folder;
  const std::filesystem::path& dir = folder.path;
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
    o.clock = [c = clock] { return c->load(std::memory_order_relaxed); };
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
  // The server's clock: kNow unless a load moves it on.
  std::shared_ptr<std::atomic<int64_t>> clock = std::make_shared<std::atomic<int64_t>>(kNow);
  std::unique_ptr<Server> server;
  std::vector<std::string> lids;
};

std::string JoinBody(const std::string& lid) { return "raffle_id=1&tickets=1&lid=" + lid; }

// A plain cpp-httplib server answering the given bytes on the given paths: {path, bytes, post}.
struct Plain {
  struct Route {
    std::string path, bytes;
    bool post = false;
  };
  Plain(std::string list, std::string join)
      : Plain(std::vector<Route>{{"/kestrova/get_active_raffles.php", std::move(list), false},
                                 {"/kestrova/join_raffle.php", std::move(join), true}}) {}
  explicit Plain(const std::vector<Route>& routes) {
    svr.set_tcp_nodelay(true);
    for (const Route& r : routes) {
      auto answer = [bytes = r.bytes](const httplib::Request&, httplib::Response& res) {
        res.set_content(bytes, "application/json");
      };
      if (r.post) svr.Post(r.path, answer);
      else svr.Get(r.path, answer);
    }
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

namespace {
// The write endpoints under load, side by side with the plain server:
//   BM_Writes/<endpoint>/clients:N: writes that succeeded a second with N clients, each request a
//     fresh write (a user of a pool, the next mission, challenge or nonce), and the plain server
//     answering the backend's success bytes to the same requests. Target at 8 clients:
//     ratio_to_plain at least 0.25.
//   BM_PeriodicJoin/raffles:N/drawn:D: one joinRaffle.php request among N raffles, all open (D 0)
//     or all but a dozen ended and drawn (D 1). Target: 10,000 within 1.5x of 1,000.
// Endpoints with a per-user cooldown move the server's clock on by kRoundSeconds each time the
// pool has been gone through once (a round), past every cooldown.
constexpr int kPoolUsers = 2048;
constexpr int kPoolMissions = 24;
constexpr int kRewardRounds = 20;  // challenges held per user
constexpr int64_t kRoundSeconds = 61;

struct WriteRequest {
  std::string path;
  httplib::Headers headers;
  std::string body;
  std::string content_type = "application/x-www-form-urlencoded";
};

std::string Hex32(uint64_t a, uint64_t b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return buf;
}

struct WriteLoad {
  enum Kind { ListJoin, PeriodicJoin, MissionClaim, RewardAd, Withdraw, MinigameScore } kind;
  // `ended` raffles more, ended and drawn before the load, as a long-running database holds them.
  explicit WriteLoad(Kind k, int raffles = 12, int ended = 0) : kind(k), backend(raffles, "writes") {
    Store& store = backend.server->store();
    for (int i = 0; i < ended; ++i) {
      NewRaffle r;
      r.name = "Ended " + std::to_string(i);
      r.start_at = kNow - 86400 * 30;
      r.end_at = kNow - 86400 - i;
      r.prizes = {{1, 10000000, "usdt"}};
      store.AddRaffle(r);
    }
    if (ended > 0) store.DrawEnded(kNow);
    for (int i = 0; i < kPoolUsers; ++i) {
      NewUser u;
      u.email = "pool" + std::to_string(i) + "@example.com";
      u.tickets = 1000000000;
      u.balance_micro = 1000000 * kMicrosPerUnit;
      users.push_back(*backend.server->AddUser(u, "pw"));
    }
    if (kind == PeriodicJoin) {
      NewRaffle r;
      r.name = "Daily";
      r.start_at = kNow - 3600;
      r.end_at = kNow + 86400;
      r.recurrence_rule = 1;
      r.prizes = {{1, 10000000, "usdt"}};
      periodic = *store.AddRaffle(r);
    }
    if (kind == MissionClaim) {
      for (int m = 0; m < kPoolMissions; ++m)
        missions.push_back(*store.AddMission({"bench", "", "Mission " + std::to_string(m), "", 1, 0, 1, false}));
      for (const UserRecord& u : users) store.UpdateProgress(u.email, u.lid, "bench", "", 1, kNow);
    }
    if (kind == RewardAd) {
      challenges.resize(users.size());
      for (size_t i = 0; i < users.size(); ++i)
        for (int r = 0; r < kRewardRounds; ++r)
          challenges[i].push_back(store.IssueAdChallenge(users[i].api_key, "bench-device", kNow)->token);
    }
    if (kind == Withdraw) address = NewWalletAddress();
    backend.clock->store(kNow);
  }

  // Request `i`: user i % pool of round i / pool.
  WriteRequest Make(uint64_t i) {
    const UserRecord& u = users[i % users.size()];
    const uint64_t round = i / users.size();
    const bool moves = kind == RewardAd || kind == Withdraw || kind == MinigameScore;
    int64_t now = kNow;
    if (moves) {
      now = kNow + static_cast<int64_t>(round) * kRoundSeconds;
      int64_t seen = backend.clock->load();
      while (seen < now && !backend.clock->compare_exchange_weak(seen, now)) {
      }
    }
    const std::string ts = std::to_string(now);
    switch (kind) {
      case ListJoin:
        return {"/kestrova/join_raffle.php", {{"X-Auth-Key", kKey}}, JoinBody(u.lid)};
      case PeriodicJoin:
        return {"/kestrova/joinRaffle.php", {},
                "raffle_id=" + std::to_string(periodic) + "&ticket=1&email=" + u.email + "&lid=" + u.lid};
      case MissionClaim:
        return {"/kestrova/claim_ad.php", {{"X-Auth-Key", kKey}},
                "lid=" + u.lid + "&email=" + u.email +
                    "&mission_id=" + std::to_string(missions[round % missions.size()])};
      case RewardAd: {
        const std::string nonce = Hex32(i, 0x5eed);
        const std::string sig =
            kestrova::ComputeHMACSHA256Hex(u.lid + "|" + u.email + "|" + ts + "|" + nonce, u.api_key);
        const auto& held = challenges[i % users.size()];
        return {"/kestrova/reward_ad.php", {{"X-API-KEY", u.api_key}},
                "device_id=bench-device&timestamp=" + ts + "&nonce=" + nonce + "&signature=" + sig +
                    "&challenge_token=" + held[round % held.size()]};
      }
      case Withdraw:
        return {"/kestrova/request_withdraw.php", {{"X-Auth-Key", kKey}},
                "email=" + u.email + "&lid=" + u.lid + "&amount=1&wallet=" + address};
      case MinigameScore: {
        const std::string session = Hex32(i, 1), nonce = Hex32(i, 2);
        const std::string hmac =
            kestrova::ComputeHMACSHA256Hex(u.lid + "|100|" + session + "|" + ts + "|" + nonce, kKey);
        return {"/kestrova/minigame_score_submit.php", {{"X-Auth-Key", kKey}},
                R"({"lid":")" + u.lid + R"(","score":100,"session_id":")" + session + R"(","timestamp":)" + ts +
                    R"(,"nonce":")" + nonce + R"(","hmac":")" + hmac + R"("})",
                "application/json"};
      }
    }
    return {};
  }

  Backend backend;
  std::vector<UserRecord> users;
  std::vector<int64_t> missions;
  std::vector<std::vector<std::string>> challenges;
  std::string address;
  int64_t periodic = 0;
  std::atomic<uint64_t> next{0};
};

bool Succeeded(const httplib::Result& r) {
  return r && r->status == 200 && r->body.find(R"("status":"success")") != std::string::npos;
}

// N clients sending load.Make(next++) for a fixed stretch; successful replies a second.
double WriteRate(int port, int clients, WriteLoad& load, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<long> done{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      while (!stop) {
        WriteRequest w = load.Make(load.next++);
        if (Succeeded(cli.Post(w.path, w.headers, w.body, w.content_type))) ++done;
      }
    });
  }
  auto t = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : threads) th.join();
  return done / std::chrono::duration<double>(Clock::now() - t).count();
}

void BM_Writes(benchmark::State& state, WriteLoad::Kind kind) {
  const int clients = static_cast<int>(state.range(0));
  WriteLoad load(kind);
  // One request first: its reply is what the plain server answers.
  WriteRequest first = load.Make(load.next++);
  httplib::Client cli("127.0.0.1", load.backend.server->port());
  auto reply = cli.Post(first.path, first.headers, first.body, first.content_type);
  if (!Succeeded(reply)) {
    state.SkipWithError(("the first write failed: " + (reply ? reply->body : std::string("no reply"))).c_str());
    return;
  }
  double rate = 0;
  for (auto _ : state) rate = WriteRate(load.backend.server->port(), clients, load, 1.0);
  const uint64_t used = load.next;
  Plain plain({{first.path, reply->body, true}});
  const double floorRate = WriteRate(plain.port, clients, load, 1.0);
  state.counters["req_per_s"] = rate;
  state.counters["plain_req_per_s"] = floorRate;
  state.counters["ratio_to_plain"] = floorRate > 0 ? rate / floorRate : 0;
  state.counters["requests"] = static_cast<double>(used);
}

#define KESTROVA_WRITES(name, kind)                                                                  \
  BENCHMARK_CAPTURE(BM_Writes, name, WriteLoad::kind)->Arg(1)->Arg(8)->Arg(64)->ArgName("clients") \
      ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()
KESTROVA_WRITES(join_raffle, ListJoin);
KESTROVA_WRITES(joinRaffle, PeriodicJoin);
KESTROVA_WRITES(claim_ad, MissionClaim);
KESTROVA_WRITES(reward_ad, RewardAd);
KESTROVA_WRITES(request_withdraw, Withdraw);
KESTROVA_WRITES(minigame_score_submit, MinigameScore);
#undef KESTROVA_WRITES

void BM_PeriodicJoin(benchmark::State& state) {
  // All raffles open, or all but a dozen ended and drawn.
  const int n = static_cast<int>(state.range(0));
  WriteLoad load(WriteLoad::PeriodicJoin, state.range(1) ? 12 : n, state.range(1) ? n - 12 : 0);
  httplib::Client cli("127.0.0.1", load.backend.server->port());
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  for (auto _ : state) {
    WriteRequest w = load.Make(load.next++);
    if (!Succeeded(cli.Post(w.path, w.headers, w.body, w.content_type))) state.SkipWithError("join failed");
  }
  state.counters["raffles"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PeriodicJoin)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"raffles", "drawn"})
    ->Unit(benchmark::kMicrosecond);
}  // namespace
