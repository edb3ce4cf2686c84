// The app fixture with the stand-in backend on a free loopback port, for journeys that run the
// real scenes end to end.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backend/server.h"
#include "platform/standins/ads_sdk.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {

// Holds the backend apart from the app fixture so that it stops after the fixture is gone: the
// app's HTTP client closes its kept-alive connections first, and the server has none to wait on.
struct BackendHolder {
  ~BackendHolder() {
    if (backend) backend->Stop();
  }
  std::unique_ptr<backend::Server> backend;
};

class BackendJourney : public BackendHolder, public AppFixture {
 protected:
  // Starts the backend with `o` (the app's key, a fast password hash and a quiet log added) and
  // points the app at it; the server's version file holds the app's version.
  void StartBackend(backend::ServerOptions o = {}) {
    o.app_key = settings.app_key;
    o.password_iterations = 1000;
    if (!o.log) o.log = [](const std::string&) {};
    backend = std::make_unique<backend::Server>(o);
    backend::Status started = backend->Start();
    EXPECT_TRUE(started.ok) << started.error;
    UseBackend("http://127.0.0.1:" + std::to_string(backend->port()) + "/");
    EXPECT_TRUE(backend->SetVersion(settings.app_version).ok);
  }

  // The demo data that the run command seeds its backend with.
  static std::string DemoSeed() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "backend/seed/demo.json")
        .string();
  }

  // Frames of game time, with the network pumped between them, until `done` holds.
  bool RunUntil(const std::function<bool()>& done, double maxRealSeconds = 15) {
    return PumpUntil(
        [&] {
          if (done()) return true;
          Step();
          return done();
        },
        maxRealSeconds);
  }
};

// The demo user with 150 tickets, signed in on this device, against the demo data with the
// server's clock set to the phone's (the demo raffles end relative to it), and the ads stand-in
// showing quick ads from `adsSeed`.
class DemoUserJourney : public BackendJourney {
 protected:
  static constexpr const char* kEmail = "mert@demo.kestrova.test";
  static constexpr const char* kLid = "7c2e5b9a14d06f38e2b1c9d4";

  explicit DemoUserJourney(uint32_t adsSeed) : ads(QuickAds(adsSeed)) {
    SetAdsSdk(&ads);
    backend::ServerOptions o;
    const int64_t now = clock.UtcMicros() / 1000000;
    o.clock = [now] { return now; };
    o.seed_path = DemoSeed();
    StartBackend(o);
    prefs().SetString("email", kEmail);
    prefs().SetString("lid", kLid);
  }
  ~DemoUserJourney() override { SetAdsSdk(nullptr); }

  static StandinAdsSettings QuickAds(uint32_t seed) {
    StandinAdsSettings s;
    s.initLatency = 0.2;
    s.loadLatency = 0.5;
    s.showSeconds = 2;
    s.seed = seed;
    return s;
  }

  StandinAdsSdk ads;
};

}  // namespace kestrova::testing
