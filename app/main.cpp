// kestrova: reads the build settings, opens the data folder, loads the first scene and runs the
// main loop at the frame-rate target until SIGINT or SIGTERM, or until its window is closed. The
// window opens when a display is there (and --headless is not given); otherwise it runs headless.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/linux/device_linux.h"
#include "platform/linux/http_curl.h"
#include "platform/linux/private_files.h"
#include "platform/linux/prefs_sqlite.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/window.h"
#include "platform/standins/airplane_http.h"
#include "platform/standins/android_bridge.h"
#include "platform/standins/install_referrer.h"
#include "platform/standins/desktop_notifier.h"
#include "platform/standins/local_notifications.h"
#include "scenes/Scenes.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

int Usage(const char* why) {
  std::fprintf(stderr, "kestrova: %s\n", why);
  std::fprintf(stderr,
               "usage: kestrova [--settings FILE] [--data-dir DIR] [--headless] [--set KEY=VALUE ...]\n");
  return 2;
}

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/kestrova";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/kestrova";
  return "kestrova-data";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova;
  // First of all, so that Ctrl+C while the services start still ends the run with the store saved.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string settingsPath = "settings.json";
  std::string dataDir = DefaultDataDir();
  std::map<std::string, std::string> overrides;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)flag;
      return argv[++i];
    };
    if (arg == "--settings") {
      const char* v = value("--settings");
      if (!v) return Usage("--settings needs a file");
      settingsPath = v;
    } else if (arg == "--data-dir") {
      const char* v = value("--data-dir");
      if (!v) return Usage("--data-dir needs a folder");
      dataDir = v;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--set") {
      const char* v = value("--set");
      if (!v) return Usage("--set needs KEY=VALUE");
      std::string kv = v;
      auto eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) return Usage("--set needs KEY=VALUE");
      overrides[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (arg == "--help" || arg == "-h") {
      Usage("runs the Kestrova app");
      return 0;
    } else {
      return Usage(("unknown argument " + arg).c_str());
    }
  }

  SettingsResult loaded = LoadBuildSettings(settingsPath, overrides);
  if (!loaded.settings) {
    std::fprintf(stderr, "kestrova: %s\n", loaded.error.c_str());
    return 2;
  }
  const BuildSettings settings = *loaded.settings;
  const Culture* culture = Culture::Find(settings.culture);
  if (!culture) {
    std::fprintf(stderr, "kestrova: %s: unknown culture \"%s\"\n", settingsPath.c_str(), settings.culture.c_str());
    return 2;
  }

  if (std::string why; !MakePrivateDir(dataDir, &why)) {
    std::fprintf(stderr, "kestrova: cannot create data folder %s: %s\n", dataDir.c_str(), why.c_str());
    return 2;
  }

  RealClock clock;
  MemorySecretStore secrets;
  const std::string prefsPath = SqlitePrefStore::PathInFolder(dataDir);
  SqlitePrefStore prefs(prefsPath, secrets);
  if (!prefs.ok()) {
    std::fprintf(stderr, "kestrova: cannot open %s: %s\n", prefsPath.c_str(), prefs.error().c_str());
    return 2;
  }
  CurlHttpClient network(clock, settings.ca_file);
  // In airplane mode every request fails as a transport error, as on a phone.
  AirplaneModeHttpClient http(network, [&settings] { return settings.airplane_mode; });
  LinuxDeviceInfo device(settings, dataDir);
  StandinAndroidBridge android(settings);
  StandinInstallReferrer referrer(settings);
  SetInstallReferrer(&referrer);
  DesktopNotifier notifier;
  const std::string notificationsPath = StandinLocalNotifications::PathInFolder(dataDir);
  StandinLocalNotifications notifications(notificationsPath, clock, &notifier);
  if (!notifications.ok()) LogError("Notifications: cannot open " + notificationsPath + ": " + notifications.error());

  Services& services = Platform();
  services.clock = &clock;
  services.http = &http;
  services.prefs = &prefs;
  services.device = &device;
  services.settings = &settings;
  services.culture = culture;
  services.android = &android;
  services.notifications = &notifications;

  {
    Engine engine(clock, &http);
    scenes::RegisterScenes(engine);
    // The window opens before the first scene so that its sounds and clipboard are the desktop's.
    std::unique_ptr<shell::Shell> window;
    if (!headless && shell::DisplayAnnounced()) {
      shell::ShellOptions options;
      options.screenshotDir = dataDir + "/screenshots";
      std::string why;
      window = shell::Shell::Open(engine, device, options, &why);
      if (window)
        services.device = &window->device();
      else
        LogWarning("No window (" + why + "); running headless");
    }
    engine.LoadScene(0);
    engine.FlushSceneLoad();
    LogInfo("Kestrova " + settings.app_version + " started (" + (window ? "window" : "headless") + "); data folder " +
            dataDir);

    // Closing the window ends the app the way SIGINT does. Due notifications appear while the app
    // runs, as the phone's service would show them.
    shell::RunMainLoop(engine, window.get(), http, clock, [] { return g_stop.load(); },
                       [&notifications] { notifications.DeliverDue(); });
    prefs.Save();
    window.reset();
    services.device = &device;
  }
  LogInfo("Kestrova stopped; preferences saved.");
  services = Services{};
  return 0;
}
