// One engine frame with 1,000 live components that update each frame and 1,000 tasks waiting on
// timers. Target: under 100 microseconds a frame.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

using namespace kestrova;

class Spinner : public Component {
 public:
  double angle = 0;
  void Update() override { angle += engine().deltaTime() * 90; }
};

class Sleeper : public Component {
 public:
  int wakes = 0;
  Task Loop() {
    for (;;) {
      co_await WaitForSeconds{3600};
      ++wakes;
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  VirtualClock clock;
  Engine engine(clock);
  for (int i = 0; i < 1000; ++i) engine.CreateObject("spinner")->AddComponent<Spinner>();
  for (int i = 0; i < 1000; ++i) {
    auto* s = engine.CreateObject("sleeper")->AddComponent<Sleeper>();
    s->StartCoroutine(s->Loop());
  }
  clock.Advance(1.0 / 60);
  engine.Tick();  // first frame runs every Start
  for (auto _ : state) {
    clock.Advance(1.0 / 60);
    engine.Tick();
  }
  state.counters["tasks"] = static_cast<double>(engine.RunningTaskCount());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
