// The mini-game's play scene, headless and drawn.
//
// BM_MinigameFrame: 100,000 engine frames of "FlappyGame" at a fixed 1/60 s step with a seeded
// generator, the player steered through the gaps, so that every frame runs the physics step, the
// spawner and its pools, the movers and hiders, the two scrollers and the triggers. Reports the
// mean, the 99.9th percentile and the worst frame (target: under 50 microseconds), and stops with an error if a pipe,
// coin or diamond was made after the scene started (the pools must reuse their copies).
//
// BM_MinigameShellFrame: one frame of the play scene drawn at 960 x 540 with SDL's software
// renderer as the shell draws it (world sprites, then the widgets), in the middle of a run.
// Target: under 4 ms.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "Scripts/miniGame1/flappyMovement.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/shell/renderer.h"
#include "platform/shell/screenshot.h"
#include "platform/shell/viewport.h"
#include "platform/shell/world_renderer.h"
#include "bench/bench_app.h"
#include "scenes/Scenes.h"
#include "tests/support/flappy_autopilot.h"

namespace {

using namespace kestrova;

struct App : bench::BenchApp {
  void StartPlay(uint64_t seed) {
    SeedGameRandom(seed);
    engine.LoadScene("FlappyGame");
    engine.FlushSceneLoad();
    Frame();  // every Start runs: the pools are made here
  }
  void Frame() {
    pilot.BeforeFrame();
    clock.Advance(1.0 / 60);
    engine.Tick();
  }
  // Every pipe pair, coin and diamond of the scene, shown or not.
  std::set<const GameObject*> PooledObjects() const {
    std::set<const GameObject*> out;
    for (GameObject* root : engine.Roots())
      if (root->name() == "PipePair" || root->name() == "Coin" || root->name() == "Diamond") out.insert(root);
    return out;
  }
  bool PlayerDead() const {
    GameObject* p = engine.FindWithTag("Player");
    auto* m = p ? p->GetComponent<flappyMovement>() : nullptr;
    return !m || m->isDead;
  }

  testing::FlappyAutopilot pilot{engine};
};

void BM_MinigameFrame(benchmark::State& state) {
  App app;
  app.StartPlay(20270101);
  const std::set<const GameObject*> made = app.PooledObjects();
  double total = 0, worst = 0;
  int64_t frames = 0;
  std::vector<double> times;
  times.reserve(100000);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    app.Frame();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    total += us;
    worst = std::max(worst, us);
    times.push_back(us);
    ++frames;
  }
  for (const GameObject* o : app.PooledObjects())
    if (!made.count(o)) {
      state.SkipWithError("a pipe, coin or diamond was made after the scene started");
      break;
    }
  state.counters["mean_us"] = frames ? total / static_cast<double>(frames) : 0;
  state.counters["worst_us"] = worst;
  // The worst frame is usually the machine's own hiccup; the 99.9th percentile shows the game's.
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["p999_us"] = times[std::min(times.size() - 1, times.size() * 999 / 1000)];
  }
  state.counters["player_alive"] = app.PlayerDead() ? 0 : 1;
  state.counters["pooled_objects"] = static_cast<double>(made.size());
}
BENCHMARK(BM_MinigameFrame)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void BM_MinigameShellFrame(benchmark::State& state) {
  App app;
  TTF_Init();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 540, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    shell::UiRenderer ui(sdl);
    shell::WorldRenderer world(sdl);
    ui.underlay = [&world](const Engine& e, const shell::Viewport& vp, shell::DrawList& out) { world.Record(e, vp, out); };
    if (!ui.ok()) state.SkipWithError(ui.error().c_str());
    app.StartPlay(20270101);
    for (int i = 0; i < 60 * 14; ++i) app.Frame();  // three pipe pairs and pickups on screen
    const shell::Viewport vp = shell::Viewport::Fit(true, 960, 540);
    ui.Draw(app.engine, vp);
    // KESTROVA_BENCH_SHOT=<file.png> keeps the measured frame as a picture.
    if (const char* out = std::getenv("KESTROVA_BENCH_SHOT"); out && *out) {
      Texture shot;
      std::string why;
      if (!shell::ReadPixels(sdl, nullptr, shot, &why) || !shell::WritePng(shot, out, &why)) state.SkipWithError(why.c_str());
    }
    for (auto _ : state) {
      ui.Draw(app.engine, vp);
      SDL_RenderPresent(sdl);
    }
    state.counters["sprites"] = static_cast<double>(world.drawnLastFrame());
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  TTF_Quit();
}
BENCHMARK(BM_MinigameShellFrame)->Unit(benchmark::kMillisecond);

}  // namespace
