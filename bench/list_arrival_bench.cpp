// The frame in which the reply of a 200-raffle list arrives, drawn as the desktop shell draws it
// (SDL's software renderer, 540 x 960): the reply read, 200 cards built, the components' first
// Update and the draw, with no text of the new cards rendered before. Target: under 16 ms.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include "Scripts/raffles/RaffleListManager.h"
#include "bench/raffle_reply.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/shell/renderer.h"
#include "platform/shell/viewport.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace {

using namespace kestrova;

void BM_RaffleReplyArrivalFrame(benchmark::State& state) {
  VirtualClock clock;
  BuildSettings settings;
  settings.backend_base_url = "http://127.0.0.1:9/kestrova/";
  settings.app_key = "bench";
  Platform().clock = &clock;
  Platform().settings = &settings;
  LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  TTF_Init();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    shell::UiRenderer ui(sdl);
    if (!ui.ok()) state.SkipWithError(ui.error().c_str());
    Engine engine(clock);
    engine.Build([&] {
      GameObject* canvas = scenekit::Panel(engine, nullptr, "Canvas", {0, 0, 540, 960}, Color::Black());
      scenes::AddRaffleList(engine, canvas);
    });
    clock.Advance(1.0 / 60);
    engine.Tick();
    auto* list = engine.FindObjectOfType<RaffleListManager>();
    const std::string body = bench::Reply(clock, static_cast<int>(state.range(0)));
    const std::string empty = bench::Reply(clock, 0);
    const shell::Viewport vp = shell::Viewport::Fit(false, 540, 960);
    for (auto _ : state) {
      state.PauseTiming();
      list->ShowRaffleReply(empty);
      clock.Advance(1.0 / 60);
      engine.Tick();
      ui.ClearCaches();
      ui.Draw(engine, vp);
      SDL_RenderFlush(sdl);  // the software renderer runs queued drawing at a flush
      state.ResumeTiming();
      // The reply arrives in this frame's input step; its cards are drawn at its end.
      list->ShowRaffleReply(body);
      clock.Advance(1.0 / 60);
      engine.Tick();
      ui.Draw(engine, vp);
      SDL_RenderFlush(sdl);
    }
    state.counters["cards"] = static_cast<double>(list->raffles().size());
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  TTF_Quit();
  SetLogSink(previous);
  Platform() = Services{};
}
BENCHMARK(BM_RaffleReplyArrivalFrame)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
