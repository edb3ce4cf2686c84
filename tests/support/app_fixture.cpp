/*
 * Builds a complete app around each test and takes it down again. The constructor fills the build
 * settings, creates the device, stores, HTTP client and engine, and publishes raw pointers to them
 * through Platform(), so the fixture has to outlive whatever reads those services. Tests then
 * drive frames by hand: Step() moves the virtual clock and ticks the engine, while PumpUntil() and
 * Settle() tick without moving it as they wait in real time for the network. The lookups search
 * the engine's live roots on each call.
 */
#include "tests/support/app_fixture.h"

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/crypto.h"
#include "platform/linux/http_curl.h"
#include "platform/linux/prefs_sqlite.h"
#include "scenes/Scenes.h"
#include "tests/support/fake_device.h"

namespace kestrova::testing {

namespace {

std::string MakeTempDir() {
  std::random_device rd;
  // The process id and a random number keep test processes running side by side out of each
  // other's folders.
  auto dir = std::filesystem::temp_directory_path() /
             ("kestrova-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace

AppFixture::AppFixture() {
  dataDir = MakeTempDir();
  settings.app_key = RandomHex(16).substr(0, 31);  // a fresh key each run, like a real install
  settings.app_version = "1.0.0";
  settings.website_url = "https://kestrova.example/";
  settings.store_url = "https://store.example/details?id=com.brackwell.kestrova";
  settings.referral_site = "https://ref.example";
  settings.interstitial_ad_unit = "test-interstitial";
  settings.rewarded_ad_unit = "test-rewarded";
  settings.minigame_rewarded_ad_unit = "test-minigame-rewarded";
  UseBackend("http://127.0.0.1:9/");

  // The sink captures this, so the destructor must put the previous sink back before logs_ goes
  // away.
  previousSink_ = SetLogSink([this](LogLevel level, std::string_view text) { logs_.push_back({level, std::string(text)}); });

  device = std::make_unique<FakeDevice>();
  device->SetDataFolder(dataDir);
  device->SetAppVersion(settings.app_version);
  secrets_ = std::make_unique<MemorySecretStore>();
  prefs_ = std::make_unique<SqlitePrefStore>(dataDir + "/prefs.sqlite", *secrets_);
  http_ = std::make_unique<CurlHttpClient>(clock, "");
  engine = std::make_unique<Engine>(clock, http_.get());

  Services& s = Platform();
  s.clock = &clock;
  s.http = http_.get();
  s.prefs = prefs_.get();
  s.device = device.get();
  s.settings = &settings;
  s.culture = &Culture::Invariant();
}

AppFixture::~AppFixture() {
  // The engine holds a raw pointer to the HTTP client and goes first. Platform() is cleared before
  // the store, device and settings it points to are destroyed, and the preference store is
  // released before its folder is deleted.
  engine.reset();
  http_.reset();
  Platform() = Services{};
  SetLogSink(previousSink_);
  prefs_.reset();
  std::error_code ec;
  // With the error_code overload, a file system error while cleaning up does not throw out of the
  // destructor.
  std::filesystem::remove_all(dataDir, ec);
}

void AppFixture::UseBackend(const std::string& base) {
  std::string b = base;
  if (!b.empty() && b.back() != '/') b += '/';
  settings.backend_base_url = b + "kestrova/";
  settings.probe_url = b + "probe";
}

void AppFixture::SetAppVersion(const std::string& version) {
  settings.app_version = version;
  device->SetAppVersion(version);
}

void AppFixture::Step(double dt) {
  clock.Advance(dt);
  engine->Tick();
}

void AppFixture::Advance(double seconds) {
  const double frame = 1.0 / 60;
  double left = seconds;
  // Advance(1.01) runs 60 full frames and a last one of about 0.01 s. The small tolerance keeps
  // rounding residue from adding another frame; zero or negative seconds run none.
  while (left > 1e-9) {
    double dt = std::min(frame, left);
    Step(dt);
    left -= dt;
  }
}

bool AppFixture::PumpUntil(const std::function<bool()>& done, double maxRealSeconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
  // The condition is tested before the deadline, so one that already holds succeeds without a
  // frame, and one met by the last frame still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    http_->Wait(0.005);
    Step(0);
  }
  return true;
}

bool AppFixture::Settle(double maxRealSeconds) {
  // Each delivered reply may start another request, so wait until a frame starts none.
  for (int rounds = 0; rounds < 100; ++rounds) {
    // This frame lets work triggered just before, such as a button press, start its request before
    // the in-flight count is read.
    Step(0);
    if (http_->InFlight() == 0) {
      Step(0);
      if (http_->InFlight() == 0) return true;
    }
    // The time limit applies to each wait, not to the whole call; the 100 rounds bound a chain of
    // requests that never ends.
    if (!PumpUntil([&] { return http_->InFlight() == 0; }, maxRealSeconds)) return false;
  }
  return false;
}

void AppFixture::LoadScene(const std::string& name) {
  if (!scenesRegistered_) {
    scenes::RegisterScenes(*engine);
    scenesRegistered_ = true;
  }
  engine->LoadScene(name);
  engine->FlushSceneLoad();
  Step(0);
}

GameObject* AppFixture::Object(const std::string& path) const {
  auto slash = path.find('/');
  std::string rootName = path.substr(0, slash);
  for (GameObject* root : engine->Roots()) {
    if (root->name() != rootName) continue;
    if (slash == std::string::npos) return root;
    // "Canvas/Header/BalanceText" looks for "Header/BalanceText" under the root "Canvas". Roots
    // may share a name, so a miss goes on to the next one.
    if (GameObject* found = root->FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

std::string AppFixture::TextOf(const std::string& path) const {
  if (auto* t = Get<Text>(path)) return t->text;
  if (auto* f = Get<InputField>(path)) return f->text();
  // The recorded failure keeps a missing object from passing for one whose text is empty.
  ADD_FAILURE() << "no text at " << path;
  return {};
}

bool AppFixture::Shown(const std::string& path) const {
  GameObject* o = Object(path);
  return o && o->activeInHierarchy();
}

bool AppFixture::Press(const std::string& buttonPath) {
  if (auto* b = Get<Button>(buttonPath)) return b->Press();
  if (auto* t = Get<Toggle>(buttonPath)) return t->Press();
  ADD_FAILURE() << "no button at " << buttonPath;
  return false;
}

bool AppFixture::Logged(LogLevel level, const std::string& text) const {
  for (const auto& l : logs_)
    if (l.level == level && l.text == text) return true;
  return false;
}

bool AppFixture::LoggedContaining(const std::string& fragment) const {
  for (const auto& l : logs_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace kestrova::testing
