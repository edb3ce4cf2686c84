// Peak memory of the app in its real window showing the home scene's raffle list with 6 and
// with 500 raffles, scrolled from the top to the end and back as a user would, every frame drawn
// by the app's own loop. Each count runs in a child process of its own, so that each peak is its
// own; the figure is the child's peak resident size. Target: the 500-raffle list costs less than
// 16 MB more than the 6-raffle one. Needs a display: run it under xvfb-run, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/window_memory_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Scripts/raffles/RaffleListManager.h"
#include "bench/bench_app.h"
#include "bench/raffle_reply.h"
#include "platform/engine.h"
#include "platform/linux/http_curl.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/window.h"
#include "platform/ui.h"

namespace {

using namespace kestrova;

// The child's part: 0 when the list was shown and scrolled through.
int ShowAndScroll(int raffles) {
  bench::RealTimeApp a;
  Engine& engine = a.engine;
  RealClock& clock = a.clock;
  CurlHttpClient& http = a.http;
  shell::ShellOptions options;
  options.audio = false;
  std::string why;
  auto window = shell::Shell::Open(engine, a.device, options, &why);
  if (!window) return 2;
  engine.LoadScene("MainScene");
  engine.FlushSceneLoad();
  const double settleUntil = clock.Now() + 1;
  shell::RunMainLoop(engine, window.get(), http, clock, [&] { return clock.Now() >= settleUntil; });
  auto* list = engine.FindObjectOfType<RaffleListManager>();
  if (!list) return 3;
  list->ShowRaffleReply(bench::Reply(clock, raffles));
  ScrollView* view = nullptr;
  for (ScrollView* v : engine.FindObjectsOfType<ScrollView>())
    if (v->content && v->content.get() == list->contentParent.get()) view = v;
  if (!view) return 4;
  // Down to the end a screen's third at a time, then back up, each position drawn.
  bool down = true;
  bool done = false;
  shell::RunMainLoop(engine, window.get(), http, clock, [&] { return done; }, [&] {
    const float step = view->viewHeight() / 3;
    if (down) {
      view->ScrollBy(step);
      down = view->canScrollDown();
    } else {
      view->ScrollBy(-step);
      done = !view->canScrollUp();
    }
  });
  window.reset();
  return 0;
}

// The peak resident size in MB of a child that shows `raffles`; negative when it failed.
double ChildPeakMb(int raffles) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) ::_exit(ShowAndScroll(raffles));
  if (child < 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;
}

void BM_WindowedRaffleListPeak(benchmark::State& state) {
  if (!shell::DisplayAnnounced()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    const double few = ChildPeakMb(6), many = ChildPeakMb(500);
    if (few < 0 || many < 0) {
      state.SkipWithError("a child did not show its list");
      return;
    }
    state.counters["peak_mb_6_raffles"] = few;
    state.counters["peak_mb_500_raffles"] = many;
    state.counters["growth_mb"] = many - few;
  }
}
BENCHMARK(BM_WindowedRaffleListPeak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
