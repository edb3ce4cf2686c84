// The app's main loop, shared by the app and the idle-cost benchmark. Frames run at the engine's
// frame-rate target (30 a second when none is set): each handles the window's events, ticks the
// engine and shows the frame (the window skips drawing a frame that changed nothing). Between
// frames the loop sleeps: woken early by a window event (so input is handled at once) and, with
// no window, by network activity. It never spins.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/http.h"

namespace kestrova::shell {

class Shell;

struct LoopStats {
  uint64_t frames = 0;
  uint64_t drawn = 0;
};

// Runs until `stop` holds (asked before each frame) or the window is closed. `window` may be
// null (headless). `eachFrame`, when set, runs after each frame's Tick, before the drawing.
void RunMainLoop(Engine& engine, Shell* window, HttpClient& http, ClockSource& clock,
                 const std::function<bool()>& stop, const std::function<void()>& eachFrame = {},
                 LoopStats* stats = nullptr);

}  // namespace kestrova::shell
