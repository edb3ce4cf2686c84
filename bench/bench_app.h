// The app's services for a benchmark that builds scenes: settings pointing at a closed loopback
// port (requests stay unanswered), an in-memory preference store, a virtual clock (or the real
// one, for a benchmark of the app's own loop in its window) and the real HTTP client, installed
// as the platform's services for the object's lifetime.
#pragma once

#include "platform/engine.h"
#include "platform/linux/device_linux.h"
#include "platform/linux/http_curl.h"
#include "platform/linux/prefs_sqlite.h"
#include "platform/linux/secret_memory.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "scenes/Scenes.h"

namespace kestrova::bench {

template <class Clock>
struct BasicBenchApp {
  BasicBenchApp() : prefs(":memory:", secrets), device(settings, "/tmp"), http(clock) {
    settings.backend_base_url = "http://127.0.0.1:9/kestrova/";
    settings.probe_url = "http://127.0.0.1:9/probe";
    settings.app_version = "1.0.0";
    Services& s = Platform();
    s.clock = &clock;
    s.http = &http;
    s.prefs = &prefs;
    s.device = &device;
    s.settings = &settings;
    scenes::RegisterScenes(engine);
  }
  ~BasicBenchApp() { Platform() = Services{}; }
  BasicBenchApp(const BasicBenchApp&) = delete;
  BasicBenchApp& operator=(const BasicBenchApp&) = delete;

  BuildSettings settings;
  MemorySecretStore secrets;
  SqlitePrefStore prefs;
  LinuxDeviceInfo device;
  Clock clock;
  CurlHttpClient http;
  Engine engine{clock, &http};
};

using BenchApp = BasicBenchApp<VirtualClock>;
using RealTimeApp = BasicBenchApp<RealClock>;

}  // namespace kestrova::bench
