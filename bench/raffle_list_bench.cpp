// The raffle list of the home scene with 200 raffles:
//   BM_BuildRaffleList: a reply of 200 raffles read, shuffled and turned into cards on an empty
//     list, with the frame that follows. Target: under 20 ms.
//   BM_RaffleListFrame: one frame of the list with 200 live countdowns, at 60 frames a second
//     (a countdown ticks once a second, so most frames rewrite no label), and
//   BM_RaffleListFrameEveryCountdownTicks: the worst frame, in which all 200 rewrite their label.
//     Target: under 200 microseconds.
#include <benchmark/benchmark.h>

#include "Scripts/raffles/RaffleListManager.h"
#include "bench/raffle_reply.h"
#include "platform/log.h"
#include "platform/services.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace {

using namespace kestrova;

// The list's scene with no network: its own fetch fails at once and is ignored.
struct ListScene {
  ListScene() {
    settings.backend_base_url = "http://127.0.0.1:9/kestrova/";
    settings.app_key = "bench";
    Platform().clock = &clock;
    Platform().settings = &settings;
    previousSink = SetLogSink([](LogLevel, std::string_view) {});
    engine = std::make_unique<Engine>(clock);
    engine->Build([&] {
      GameObject* canvas = scenekit::Panel(*engine, nullptr, "Canvas", {0, 0, 540, 960}, Color::Black());
      scenes::AddRaffleList(*engine, canvas);
    });
    Frame(1.0 / 60);
    list = engine->FindObjectOfType<RaffleListManager>();
  }
  ~ListScene() {
    engine.reset();
    Platform() = Services{};
    SetLogSink(previousSink);
  }
  void Frame(double dt) {
    clock.Advance(dt);
    engine->Tick();
  }

  VirtualClock clock;
  BuildSettings settings;
  LogSink previousSink;
  std::unique_ptr<Engine> engine;
  RaffleListManager* list = nullptr;
};

void BM_BuildRaffleList(benchmark::State& state) {
  ListScene scene;
  const std::string body = bench::Reply(scene.clock, 200);
  const std::string empty = bench::Reply(scene.clock, 0);
  for (auto _ : state) {
    // Each round starts from an empty list, as a scene start does.
    state.PauseTiming();
    scene.list->ShowRaffleReply(empty);
    scene.Frame(1.0 / 60);
    state.ResumeTiming();
    scene.list->ShowRaffleReply(body);
    scene.Frame(1.0 / 60);
  }
  state.counters["cards"] = static_cast<double>(scene.list->raffles().size());
}
BENCHMARK(BM_BuildRaffleList)->Unit(benchmark::kMillisecond);

void RunFrames(benchmark::State& state, double dt) {
  ListScene scene;
  scene.list->ShowRaffleReply(bench::Reply(scene.clock, 200));
  scene.Frame(1.0 / 60);
  for (auto _ : state) scene.Frame(dt);
  state.counters["countdowns"] = static_cast<double>(scene.engine->RunningTaskCount());
}

void BM_RaffleListFrame(benchmark::State& state) { RunFrames(state, 1.0 / 60); }
BENCHMARK(BM_RaffleListFrame)->Unit(benchmark::kMicrosecond);

void BM_RaffleListFrameEveryCountdownTicks(benchmark::State& state) { RunFrames(state, 1.0); }
BENCHMARK(BM_RaffleListFrameEveryCountdownTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
