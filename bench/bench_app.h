// The app's services for a benchmark that builds scenes without a window: settings pointing at a
// closed loopback port (requests stay unanswered), an in-memory preference store, a virtual clock
// and the real HTTP client, installed as the platform's services for the object's lifetime.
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

struct BenchApp {
  BenchApp() : prefs(":memory:", secrets), device(settings, "/tmp"), http(clock) {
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
  ~BenchApp() { Platform() = Services{}; }
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  BuildSettings settings;
  MemorySecretStore secrets;
  SqlitePrefStore prefs;
  LinuxDeviceInfo device;
  VirtualClock clock;
  CurlHttpClient http;
  Engine engine{clock, &http};
};

}  // namespace kestrova::bench
