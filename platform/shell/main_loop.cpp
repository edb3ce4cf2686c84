#include "platform/shell/main_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/shell/window.h"

namespace kestrova::shell {

void RunMainLoop(Engine& engine, Shell* window, HttpClient& http, ClockSource& clock,
                 const std::function<bool()>& stop, const std::function<void()>& eachFrame, LoopStats* stats) {
  while (!stop()) {
    const double frameStart = clock.Now();
    // Closing the window ends the loop the way a stop does.
    if (window && !window->PumpEvents()) break;
    engine.Tick();
    if (eachFrame) eachFrame();
    bool drew = window && window->Render();
    if (stats) {
      ++stats->frames;
      stats->drawn += drew;
    }
    const int fps = engine.targetFrameRate() > 0 ? engine.targetFrameRate() : 30;
    const double frameEnd = frameStart + 1.0 / fps;
    for (double left = frameEnd - clock.Now(); left > 0 && !stop(); left = frameEnd - clock.Now()) {
      if (window) {
        // Input is handled as soon as it comes; network replies wait for the next frame.
        if (window->WaitForEvent(left)) break;
      } else if (http.InFlight() > 0) {
        http.Wait(left);
      } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
      }
    }
  }
}

}  // namespace kestrova::shell
