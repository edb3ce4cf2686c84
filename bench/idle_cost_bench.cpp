// What a screen that waits for the user costs: the app's own main loop with its real window runs
// for 10 s of wall time and the process's CPU time is measured. "Static" is the boot screen after
// its sequence ended (a panel up, nothing moving); "Countdown" the home scene with a page of
// raffle cards whose countdowns tick every second. Needs a display: run it under xvfb-run, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/idle_cost_bench
// Targets: under 5 % of one core for the static screen, under 10 % for the countdown.
//
// BM_MinigameWindow: the mini-game's play scene in the same loop for 10 s, the player steered
// through the gaps. Counts the frames run, the frames in which the world changed (a sprite moved,
// changed its picture, colour or size, or the camera moved: seen from the scene, not from the
// window) and the frames the window drew; CPU time per drawn frame. Target: at least 99 % of the
// changed frames drawn.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/miniGame1/flappyMovement.h"
#include "Scripts/raffles/RaffleListManager.h"
#include "platform/random.h"
#include "platform/render2d.h"
#include "tests/support/flappy_autopilot.h"
#include "bench/bench_app.h"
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

// What of the world a frame shows, as the scene holds it.
struct WorldState {
  struct Drawn {
    const SpriteRenderer* renderer;
    Vec3 at;
    const Sprite* picture;
    Color color;
    float w, h, offset;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> sprites;
  Vec3 camera;
  bool operator==(const WorldState&) const = default;

  static WorldState Of(const Engine& engine) {
    WorldState s;
    for (SpriteRenderer* r : engine.FindObjectsOfType<SpriteRenderer>()) {
      if (!r->enabled()) continue;
      const Material* m = r->drawnMaterial();
      s.sprites.push_back({r, r->gameObject().position(), r->sprite.get(), r->color, r->width, r->height,
                           m ? m->offsetX : 0});
    }
    if (Camera2D* c = Camera2D::Main(engine)) s.camera = c->gameObject().position();
    return s;
  }
};

void BM_IdleScreen(benchmark::State& state, std::string scene, bool raffleCards) {
  if (!shell::DisplayAnnounced()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  const bool minigame = scene == "FlappyGame";
  {
    bench::RealTimeApp a;
    Engine& engine = a.engine;
    RealClock& clock = a.clock;
    CurlHttpClient& http = a.http;
    shell::ShellOptions options;
    options.audio = false;
    std::string why;
    auto window = shell::Shell::Open(engine, a.device, options, &why);
    if (!window) {
      state.SkipWithError(("no window: " + why).c_str());
      return;
    }
    if (minigame) SeedGameRandom(20270101);
    engine.LoadScene(scene);
    engine.FlushSceneLoad();
    // The app runs at 60 frames a second from its first scene on.
    if (minigame) engine.set_targetFrameRate(60);
    testing::FlappyAutopilot pilot(engine);
    WorldState last = WorldState::Of(engine);
    uint64_t changed = 0;
    // After each Tick: the world is compared with the last frame's, and the pilot looks ahead.
    auto eachFrame = [&] {
      if (!minigame) return;
      WorldState now = WorldState::Of(engine);
      changed += !(now == last);
      last = std::move(now);
      pilot.BeforeFrame();
    };
    // Let the scene start and its requests fail (a closed port) before measuring.
    const double settleUntil = clock.Now() + 2;
    shell::RunMainLoop(engine, window.get(), http, clock, [&] { return clock.Now() >= settleUntil; }, eachFrame);
    changed = 0;
    if (raffleCards)
      if (auto* list = engine.FindObjectOfType<RaffleListManager>()) list->ShowRaffleReply(bench::Reply(clock, 12));
    for (auto _ : state) {
      shell::LoopStats stats;
      const double cpu0 = ProcessCpuSeconds(), wall0 = clock.Now();
      shell::RunMainLoop(engine, window.get(), http, clock, [&] { return clock.Now() - wall0 >= 10; }, eachFrame,
                         &stats);
      const double cpu = ProcessCpuSeconds() - cpu0, wall = clock.Now() - wall0;
      state.SetIterationTime(wall);
      state.counters["cpu_percent_of_a_core"] = 100 * cpu / wall;
      state.counters["frames"] = static_cast<double>(stats.frames);
      state.counters["frames_drawn"] = static_cast<double>(stats.drawn);
      if (minigame) {
        state.counters["frames_changed"] = static_cast<double>(changed);
        state.counters["drawn_percent_of_changed"] = changed ? 100.0 * static_cast<double>(stats.drawn) / changed : 100;
        state.counters["cpu_ms_per_drawn_frame"] = stats.drawn ? 1000 * cpu / static_cast<double>(stats.drawn) : 0;
        GameObject* player = engine.FindWithTag("Player");
        auto* movement = player ? player->GetComponent<flappyMovement>() : nullptr;
        state.counters["player_alive"] = movement && !movement->isDead ? 1 : 0;
      }
    }
  }
}

BENCHMARK_CAPTURE(BM_IdleScreen, Static, std::string("BootScene"), false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleScreen, Countdown, std::string("MainScene"), true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleScreen, MinigameWindow, std::string("FlappyGame"), false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
