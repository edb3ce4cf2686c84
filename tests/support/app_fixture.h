// A fixture for component and journey tests: a virtual clock, the real HTTP client on loopback,
// a preference store in a temporary folder, a scriptable device, build settings pointing at a
// scripted server (or at the stand-in backend), an engine with the app's scenes, and the log
// captured line by line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace kestrova::testing {

class FakeDevice;
class ScriptServer;

struct LogLine {
  LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

class AppFixture : public ::testing::Test {
 protected:
  AppFixture();
  ~AppFixture() override;

  // Points the build settings' backend, probe and web addresses at `base` (e.g. a server's
  // "http://127.0.0.1:PORT/"): backend_base_url = base + "kestrova/", probe_url = base + "probe".
  void UseBackend(const std::string& base);

  // The app's version string, in the build settings and as the device reports it.
  void SetAppVersion(const std::string& version);

  // One frame after advancing the virtual clock by `dt`.
  void Step(double dt = 1.0 / 60);
  // Frames of 1/60 s until `seconds` of virtual time have passed.
  void Advance(double seconds);
  // Frames with no virtual time passing, waiting for real network activity between them, until
  // `done` holds or `maxRealSeconds` pass. Returns whether `done` held.
  bool PumpUntil(const std::function<bool()>& done, double maxRealSeconds = 5);
  // Waits until no HTTP request is in flight (replies delivered), then runs one more frame.
  bool Settle(double maxRealSeconds = 5);

  // Registers the app's scenes and loads one by name at once.
  void LoadScene(const std::string& name);

  // Lookups in the live scene: an object by path of names from a root ("Canvas/Header/BalanceText").
  GameObject* Object(const std::string& path) const;
  template <class T>
  T* Get(const std::string& path) const {
    GameObject* o = Object(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  std::string TextOf(const std::string& path) const;
  bool Shown(const std::string& path) const;  // exists and active in the hierarchy
  bool Press(const std::string& buttonPath);  // a user's tap on a button

  // Log capture.
  const std::vector<LogLine>& logs() const { return logs_; }
  bool Logged(LogLevel level, const std::string& text) const;
  bool LoggedContaining(const std::string& fragment) const;
  void ClearLogs() { logs_.clear(); }

  PrefStore& prefs() { return *prefs_; }
  BuildSettings settings;
  VirtualClock clock;
  std::unique_ptr<FakeDevice> device;
  std::unique_ptr<Engine> engine;
  std::string dataDir;

 private:
  std::vector<LogLine> logs_;
  LogSink previousSink_;
  std::unique_ptr<SecretStore> secrets_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<HttpClient> http_;
  bool scenesRegistered_ = false;
};

}  // namespace kestrova::testing
