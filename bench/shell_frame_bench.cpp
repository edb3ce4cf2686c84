// One frame of each of the app's scenes drawn offscreen at 540 x 960 with SDL's software
// renderer, as the desktop shell draws it: after the scene's first frame (its components have
// started; their requests go to a closed loopback port and stay unanswered). "Warm" is the
// steady state (text already rendered); "Cold" renders every label again, as the first frame
// after a scene change does. Labels that the scene fills at run time get a sample text so that
// they cost what they will. "BootScene/NoInternet" is the boot scene under its translucent
// full-screen connectivity panel; "MainScene/RaffleCards" the home scene with a full page of
// raffle cards with their countdowns, the busiest frame the scenes can show so far.
// The target surface is 32-bit RGB, as an X11 window's is. Target: under 4 ms a frame.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "Scripts/raffles/RaffleListManager.h"
#include "bench/bench_app.h"
#include "bench/raffle_reply.h"
#include "platform/engine.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/shell/renderer.h"
#include "platform/shell/viewport.h"
#include "platform/ui.h"
#include "scenes/Scenes.h"

namespace {

using namespace kestrova;

using App = bench::BenchApp;

int CountShown(const GameObject& o) {
  if (!o.activeSelf()) return 0;
  int n = static_cast<int>(o.components().size());
  for (const GameObject* c : o.children()) n += CountShown(*c);
  return n;
}

// After the first frame: the panel to show ("" for none), or a page of raffle cards.
constexpr const char* kRaffleCards = "raffle cards";

void BM_ShellFrame(benchmark::State& state, std::string scene, bool cold, std::string showPanel) {
  App app;
  TTF_Init();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    shell::UiRenderer ui(sdl);
    if (!ui.ok()) state.SkipWithError(ui.error().c_str());
    app.engine.LoadScene(scene);
    app.engine.FlushSceneLoad();
    app.clock.Advance(1.0 / 60);
    app.engine.Tick();
    if (showPanel == kRaffleCards) {
      if (auto* list = app.engine.FindObjectOfType<RaffleListManager>()) list->ShowRaffleReply(bench::Reply(app.clock, 12));
      app.clock.Advance(1.0 / 60);
      app.engine.Tick();
    } else if (!showPanel.empty()) {
      for (GameObject* root : app.engine.Roots())
        if (GameObject* panel = root->FindChild(showPanel)) panel->SetActive(true);
    }
    int widgets = 0;
    for (GameObject* root : app.engine.Roots()) {
      std::vector<Text*> labels;
      root->GetComponentsInChildren(labels);
      for (Text* t : labels)
        if (t->text.empty()) t->text = "sample@kestrova.example 1234";
      widgets += CountShown(*root);
    }
    const shell::Viewport vp = shell::Viewport::Fit(false, 540, 960);
    ui.Draw(app.engine, vp);
    for (auto _ : state) {
      if (cold) ui.ClearCaches();
      ui.Draw(app.engine, vp);
      SDL_RenderFlush(sdl);
    }
    state.counters["shown_components"] = widgets;
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  TTF_Quit();
}

// Every scene in the build list, warm and cold.
const bool registered = [] {
  std::vector<std::string> names;
  {
    VirtualClock clock;
    Engine engine(clock);
    scenes::RegisterScenes(engine);
    for (int i = 0; i < engine.SceneCount(); ++i) names.push_back(engine.SceneNameAt(i));
  }
  for (const std::string& name : names) {
    benchmark::RegisterBenchmark(("BM_ShellFrame/Warm/" + name).c_str(), BM_ShellFrame, name, false, "")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ShellFrame/Cold/" + name).c_str(), BM_ShellFrame, name, true, "")
        ->Unit(benchmark::kMillisecond);
  }
  for (bool cold : {false, true})
    benchmark::RegisterBenchmark(cold ? "BM_ShellFrame/Cold/BootScene/NoInternet" : "BM_ShellFrame/Warm/BootScene/NoInternet",
                                 BM_ShellFrame, std::string(scenes::kBootScene), cold, std::string("NoInternetPanel"))
        ->Unit(benchmark::kMillisecond);
  for (bool cold : {false, true})
    benchmark::RegisterBenchmark(cold ? "BM_ShellFrame/Cold/MainScene/RaffleCards" : "BM_ShellFrame/Warm/MainScene/RaffleCards",
                                 BM_ShellFrame, std::string("MainScene"), cold, std::string(kRaffleCards))
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
