// Peak memory of the headless app showing a raffle list whose every card has its own
// 4096 x 4096 PNG (a server in a child process sends them): the process's peak resident size once every image
// has been fetched and decoded. Target: under 64 MB with 500 raffles.
// KESTROVA_BENCH_IMAGES sets another number of raffles (the figure before the image budget was
// taken with a few dozen: each image then cost 64 MB).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Scripts/raffles/RaffleListManager.h"
#include "platform/linux/http_curl.h"
#include "platform/log.h"
#include "platform/services.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace {

using namespace kestrova;

void Chunk(std::string& out, const char* type, const std::string& data) {
  auto be = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
  };
  be(static_cast<uint32_t>(data.size()));
  std::string td = std::string(type, 4) + data;
  out += td;
  be(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()))));
}

// A side x side RGBA PNG made row by row, never holding its pixels.
std::string BigPng(int side) {
  std::string ihdr;
  for (int v : {side, side})
    for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xff);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  z_stream z{};
  deflateInit(&z, 6);
  std::string idat;
  std::string row(1 + static_cast<size_t>(side) * 4, '\0');
  char buf[1 << 16];
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // A smooth picture, so the file is of a size a server would send (a few hundred KB).
      row[1 + x * 4] = static_cast<char>(x >> 4);
      row[2 + x * 4] = static_cast<char>(y >> 4);
      row[3 + x * 4] = static_cast<char>((x + y) >> 5);
      row[4 + x * 4] = '\xff';
    }
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      idat.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", idat);
  Chunk(png, "IEND", "");
  return png;
}

void BM_HeadlessListWithLargeImages(benchmark::State& state) {
  const char* env = std::getenv("KESTROVA_BENCH_IMAGES");
  const int count = env ? std::atoi(env) : 500;
  // The images come from a child process, so the peak measured is the app's alone.
  int portPipe[2];
  if (::pipe(portPipe) != 0) return state.SkipWithError("no pipe");
  const pid_t server = ::fork();
  if (server == 0) {
    ::close(portPipe[0]);
    const std::string png = BigPng(4096);
    httplib::Server images;
    images.Get(R"(/img/(\d+)\.png)", [&png](const httplib::Request&, httplib::Response& res) {
      res.set_content(png, "image/png");
    });
    int port = images.bind_to_any_port("127.0.0.1");
    const double kb = static_cast<double>(png.size()) / 1024.0;
    (void)!::write(portPipe[1], &port, sizeof port);
    (void)!::write(portPipe[1], &kb, sizeof kb);
    images.listen_after_bind();
    ::_exit(0);
  }
  ::close(portPipe[1]);
  int port = 0;
  double pngKb = 0;
  if (::read(portPipe[0], &port, sizeof port) != sizeof port || ::read(portPipe[0], &pngKb, sizeof pngKb) != sizeof pngKb) {
    ::kill(server, SIGKILL);
    return state.SkipWithError("image server did not start");
  }
  ::close(portPipe[0]);

  nlohmann::json raffles = nlohmann::json::array();
  for (int i = 1; i <= count; ++i)
    raffles.push_back({{"id", i}, {"name", "Raffle " + std::to_string(i)}, {"end_time", "2099-01-01 00:00:00"},
                       {"entry_type", "ticket"}, {"ticket_cost", 1},
                       {"image_url", "http://127.0.0.1:" + std::to_string(port) + "/img/" + std::to_string(i) + ".png"},
                       {"prizes", {{{"prize_rank", 1}, {"prize_amount", 5}, {"prize_type", "usdt"}}}}});
  const std::string reply = nlohmann::json{{"status", "success"}, {"raffles", raffles}}.dump();

  RealClock clock;
  BuildSettings settings;
  settings.backend_base_url = "http://127.0.0.1:9/kestrova/";
  settings.app_key = "bench";
  CurlHttpClient http(clock);
  Platform().clock = &clock;
  Platform().settings = &settings;
  Platform().http = &http;
  LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  long loaded = 0;
  for (auto _ : state) {
    Engine engine(clock, &http);
    engine.Build([&] {
      GameObject* canvas = scenekit::Panel(engine, nullptr, "Canvas", {0, 0, 540, 960}, Color::Black());
      scenes::AddRaffleList(engine, canvas);
    });
    engine.Tick();
    auto* list = engine.FindObjectOfType<RaffleListManager>();
    list->ShowRaffleReply(reply);
    // Until every card's image has come and gone through the decoder.
    for (int i = 0; i < 200000 && http.InFlight() + engine.RunningTaskCount() > 0; ++i) {
      http.Wait(0.01);
      engine.Tick();
      if (http.InFlight() == 0) break;
    }
    std::vector<Image*> icons;
    for (GameObject* root : engine.Roots()) root->GetComponentsInChildren(icons);
    loaded = 0;
    for (Image* icon : icons)
      if (icon->sprite && icon->gameObject().name() == "IconImg") ++loaded;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["raffles"] = count;
  state.counters["png_kb"] = pngKb;
  state.counters["icons_shown"] = static_cast<double>(loaded);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  SetLogSink(previous);
  Platform() = Services{};
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
}
BENCHMARK(BM_HeadlessListWithLargeImages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
