// What a screen that waits for the user costs: the app's own main loop with its real window runs
// for 10 s of wall time and the process's CPU time is measured. "Static" is the boot screen after
// its sequence ended (a panel up, nothing moving); "Countdown" the home scene with a page of
// raffle cards whose countdowns tick every second. Needs a display: run it under xvfb-run, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/idle_cost_bench
// Targets: under 5 % of one core for the static screen, under 10 % for the countdown.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "Scripts/raffles/RaffleListManager.h"
#include "bench/raffle_reply.h"
#include "platform/engine.h"
#include "platform/linux/device_linux.h"
#include "platform/linux/http_curl.h"
#include "platform/linux/prefs_sqlite.h"
#include "platform/linux/secret_memory.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/window.h"
#include "scenes/Scenes.h"

namespace {

using namespace kestrova;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void BM_IdleScreen(benchmark::State& state, std::string scene, bool raffleCards) {
  if (!shell::DisplayAnnounced()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  BuildSettings settings;
  settings.backend_base_url = "http://127.0.0.1:9/kestrova/";
  settings.probe_url = "http://127.0.0.1:9/probe";
  settings.app_version = "1.0.0";
  RealClock clock;
  MemorySecretStore secrets;
  SqlitePrefStore prefs(":memory:", secrets);
  LinuxDeviceInfo device(settings, "/tmp");
  CurlHttpClient http(clock);
  Services& s = Platform();
  s.clock = &clock;
  s.http = &http;
  s.prefs = &prefs;
  s.device = &device;
  s.settings = &settings;
  {
    Engine engine(clock, &http);
    scenes::RegisterScenes(engine);
    shell::ShellOptions options;
    options.audio = false;
    std::string why;
    auto window = shell::Shell::Open(engine, device, options, &why);
    if (!window) {
      state.SkipWithError(("no window: " + why).c_str());
      Platform() = Services{};
      return;
    }
    engine.LoadScene(scene);
    engine.FlushSceneLoad();
    // Let the scene start and its requests fail (a closed port) before measuring.
    const double settleUntil = clock.Now() + 2;
    shell::RunMainLoop(engine, window.get(), http, clock, [&] { return clock.Now() >= settleUntil; });
    if (raffleCards)
      if (auto* list = engine.FindObjectOfType<RaffleListManager>()) list->ShowRaffleReply(bench::Reply(clock, 12));
    for (auto _ : state) {
      shell::LoopStats stats;
      const double cpu0 = ProcessCpuSeconds(), wall0 = clock.Now();
      shell::RunMainLoop(engine, window.get(), http, clock, [&] { return clock.Now() - wall0 >= 10; }, {}, &stats);
      const double cpu = ProcessCpuSeconds() - cpu0, wall = clock.Now() - wall0;
      state.SetIterationTime(wall);
      state.counters["cpu_percent_of_a_core"] = 100 * cpu / wall;
      state.counters["frames"] = static_cast<double>(stats.frames);
      state.counters["frames_drawn"] = static_cast<double>(stats.drawn);
    }
  }
  Platform() = Services{};
}

BENCHMARK_CAPTURE(BM_IdleScreen, Static, std::string("BootScene"), false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleScreen, Countdown, std::string("MainScene"), true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
