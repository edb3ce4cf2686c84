// What the window journeys share: the app in its real window, driven as a user would. Under a
// (virtual) X display, `kestrova` runs against the stand-in backend; a journey clicks widgets at
// their positions on the window and types on the keyboard through the X server (xdotool), reads
// the screen from the app's own screenshots (F12) and closes the window like a window manager
// does. Skipped without a display or without xdotool.
//
// With KESTROVA_SCREENS_DIR set, the screens passed on the way are also copied there (that is
// how docs/screens is made).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/server.h"
#include "platform/engine.h"
#include "platform/linux/device_linux.h"
#include "platform/linux/prefs_sqlite.h"
#include "platform/linux/secret_memory.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/shell/viewport.h"
#include "platform/shell/window.h"
#include "platform/ui.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::shell {

// What a window manager sends when the user closes a window (x11_close.cpp: Xlib's names clash
// with the engine's, so it lives apart).
bool SendCloseRequest(unsigned long window);

namespace journey {

namespace fs = std::filesystem;
namespace palette = scenekit::palette;

inline constexpr const char* kAppKey = "ShellJourneyKey0123456789abcdef";

struct Rgb {
  int r, g, b;
};
inline Rgb Of(Color c) { return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)}; }

// A screenshot, read in reference units.
struct Screen {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  std::string path;
  Rgb At(float x, float y) const {
    int ix = static_cast<int>(x * w / 540), iy = static_cast<int>(y * h / 960);
    const unsigned char* p = &px[(static_cast<size_t>(iy) * w + ix) * 4];
    return {p[0], p[1], p[2]};
  }
  bool Is(float x, float y, Color c, int tolerance = 6) const {
    Rgb a = At(x, y), b = Of(c);
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  // How many pixels of the rectangle are far from colour c (text or other drawing on it).
  int InkOn(UiRect r, Color c) const {
    int n = 0;
    for (float y = r.y; y < r.y + r.h; y += 1)
      for (float x = r.x; x < r.x + r.w; x += 1) {
        Rgb a = At(x, y), b = Of(c);
        n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
      }
    return n;
  }
};

inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline bool Sh(const std::string& command) { return std::system(command.c_str()) == 0; }

inline void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

class WindowJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAnnounced()) GTEST_SKIP() << "no display; the window journey runs under xvfb-run";
    if (!Sh("command -v xdotool >/dev/null 2>&1")) GTEST_SKIP() << "xdotool is not installed";
    root = fs::temp_directory_path() / ("kestrova-" + std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                                         "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");

    backend::ServerOptions o;
    o.app_key = kAppKey;
    o.seed_path = std::string(KESTROVA_SOURCE_DIR) + "/backend/seed/demo.json";
    o.password_iterations = 1000;
    o.log = [](const std::string&) {};
    server = std::make_unique<backend::Server>(o);
    auto started = server->Start();
    ASSERT_TRUE(started) << "backend did not start";
    base = "http://127.0.0.1:" + std::to_string(server->port()) + "/";

    std::ofstream(root / "settings.json") << "{\n"
        << "  \"backend_base_url\": \"" << base << "kestrova/\",\n"
        << "  \"app_key\": \"" << kAppKey << "\",\n"
        << "  \"probe_url\": \"" << base << "probe\",\n"
        << "  \"website_url\": \"" << base << "\",\n"
        << "  \"store_url\": \"" << base << "store\",\n"
        << "  \"referral_site\": \"" << base.substr(0, base.size() - 1) << "\",\n"
        << "  \"app_version\": \"1.0.0\",\n"
        << "  \"culture\": \"en-US\",\n"
        << MoreSettings()
        << "  \"android_id\": \"shell-journey-android\"\n"
        << "}\n";
    PrepareData();

    // The same scenes, built here without a window, tell where each widget is.
    layoutSettings.backend_base_url = base + "kestrova/";
    layoutSettings.app_version = "1.0.0";
    Services& s = Platform();
    s.clock = &clock;
    s.prefs = &layoutPrefs;
    s.device = &layoutDevice;
    s.settings = &layoutSettings;
    scenes::RegisterScenes(layout);
  }

  // Members a journey adds to the app's settings file, each a line such as "  \"key\": 1,\n".
  virtual std::string MoreSettings() const { return ""; }
  // What a journey puts in the app's data folder before the app first starts.
  virtual void PrepareData() {}

  void TearDown() override {
    if (app > 0) {
      ::kill(app, SIGKILL);
      ::waitpid(app, nullptr, 0);
    }
    if (server) server->Stop();
    Platform() = Services{};
    if (HasFailure() && fs::exists(root / "app.log")) {
      std::ifstream log(root / "app.log");
      std::string line;
      std::fprintf(stderr, "--- app log ---\n");
      while (std::getline(log, line)) std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (!HasFailure()) fs::remove_all(root);
  }

  void StartApp() {
    shots = 0;
    app = ::fork();
    if (app == 0) {
      int fd = ::open((root / "app.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::setenv("KESTROVA_WINDOW_HEIGHT", "960", 1);
      std::string settings = (root / "settings.json").string(), data = (root / "data").string();
      ::execl(KESTROVA_APP_BINARY, "kestrova", "--settings", settings.c_str(), "--data-dir", data.c_str(), nullptr);
      ::_exit(127);
    }
    ASSERT_GT(app, 0);
    for (int i = 0; i < 150 && window.empty(); ++i) {
      std::string found = Capture("xdotool search --name '^Kestrova$' 2>/dev/null");
      window = found.substr(0, found.find('\n'));
      if (window.empty()) Sleep(0.1);
    }
    ASSERT_FALSE(window.empty()) << "no window appeared";
    std::string geometry = Capture("xdotool getwindowgeometry --shell " + window);
    auto value = [&](const std::string& key) {
      auto at = geometry.find(key + "=");
      return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    windowW = value("WIDTH");
    windowH = value("HEIGHT");
    ASSERT_GT(windowW, 0);
    ASSERT_GT(windowH, 0);
  }

  // Closes the window as a desktop user does and waits for the app to end.
  int CloseApp() {
    EXPECT_TRUE(SendCloseRequest(std::stoul(window)));
    int status = -1;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(app, &status, WNOHANG) == app) {
        app = 0;
        window.clear();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(0.1);
    }
    ADD_FAILURE() << "the app did not end after its window was closed";
    return -1;
  }

  // Where a widget of `scene` is: its path from the scene's root object.
  UiRect RectOf(const std::string& scene, const std::string& path) {
    if (layout.activeSceneName() != scene) {
      layout.LoadScene(scene);
      layout.FlushSceneLoad();
    }
    auto slash = path.find('/');
    GameObject* r = layout.FindRoot(path.substr(0, slash));
    GameObject* o = r && slash != std::string::npos ? r->FindChild(path.substr(slash + 1)) : r;
    EXPECT_NE(o, nullptr) << scene << ": no " << path;
    return o ? WorldRect(*o) : UiRect{};
  }

  void Click(const std::string& scene, const std::string& path) {
    UiRect r = RectOf(scene, path);
    ClickAt(r.x + r.w / 2, r.y + r.h / 2);
  }

  // A click at a point given in reference units.
  void ClickAt(float refX, float refY) {
    UiRect r = Viewport::Fit(false, static_cast<float>(windowW), static_cast<float>(windowH)).ToWindow({refX, refY, 0, 0});
    ASSERT_TRUE(Sh("xdotool mousemove --window " + window + " " + std::to_string(static_cast<int>(r.x)) + " " +
                   std::to_string(static_cast<int>(r.y)) + " click 1"));
    Sleep(0.15);
  }

  void Type(const std::string& text) {
    ASSERT_TRUE(Sh("xdotool type --delay 25 '" + text + "'"));
    Sleep(0.15);
  }

  // From a fresh install to the home scene as the demo user: onboarding with its consent, the
  // e-mail, then the password, which the input masks.
  void SignIn() {
    WaitForScreen("onboarding", [&](const Screen& s) { return s.Is(175, 845, palette::kButton); });
    for (int i = 0; i < 3; ++i) Click("infoScene", "Canvas/NextButton");
    Click("infoScene", "Canvas/WalletSlide/AgreePrivacyToggle/Box");
    Click("infoScene", "Canvas/WalletSlide/AgreeTermsToggle/Box");
    WaitForScreen("consent", [&](const Screen& s) { return s.Is(175, 845, palette::kAccent); });
    Click("infoScene", "Canvas/StartButton");

    UiRect input = RectOf("loginScene", "Canvas/EmailStep/EmailInput");
    WaitForScreen("login", [&](const Screen& s) { return s.Is(input.x + 3, input.y + 3, Color::Rgb(250, 250, 255)); });
    Click("loginScene", "Canvas/EmailStep/EmailInput");
    Type("ayla@demo.kestrova.test");
    Click("loginScene", "Canvas/EmailStep/LoginButton");

    UiRect password = RectOf("loginScene", "Canvas/PasswordEntryPanel/PasswordInput");
    WaitForScreen("sign-in", [&](const Screen& s) {
      return s.Is(password.x + 3, password.y + 3, Color::Rgb(250, 250, 255)) && s.Is(125, 425, palette::kButton) &&
             !s.Is(45, 425, palette::kPanel);
    });
    Click("loginScene", "Canvas/PasswordEntryPanel/PasswordInput");
    Type("Ayla2027demo");
    WaitForScreen("sign-in-typed", [&](const Screen& s) {
      return s.InkOn({password.x + 10, password.y + 8, password.w - 20, password.h - 16}, Color::Rgb(250, 250, 255)) > 100;
    });
    Click("loginScene", "Canvas/PasswordEntryPanel/SubmitButton");
  }

  // Asks the app for a screenshot and reads it.
  Screen Shoot() {
    Screen s;
    const fs::path file = root / "data" / "screenshots" / ("screen-" + std::string(3 - std::to_string(shots + 1).size(), '0') + std::to_string(shots + 1) + ".png");
    if (!Sh("xdotool key F12")) return s;
    for (int i = 0; i < 50 && !fs::exists(file); ++i) Sleep(0.1);
    if (!fs::exists(file)) return s;
    ++shots;
    int n = 0;
    unsigned char* px = stbi_load(file.c_str(), &s.w, &s.h, &n, 4);
    if (!px) return s;
    s.px.assign(px, px + static_cast<size_t>(s.w) * s.h * 4);
    s.path = file.string();
    stbi_image_free(px);
    return s;
  }

  // Takes screenshots until one shows what `expected` looks for; keeps it as `name` when the
  // screens are being collected.
  Screen WaitForScreen(const std::string& name, const std::function<bool(const Screen&)>& expected, double seconds = 15) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Screen last;
    while (std::chrono::steady_clock::now() < until) {
      last = Shoot();
      if (last.w > 0 && expected(last)) {
        if (const char* dir = std::getenv("KESTROVA_SCREENS_DIR"); dir && *dir) {
          fs::create_directories(dir);
          fs::copy_file(last.path, fs::path(dir) / (name + ".png"), fs::copy_options::overwrite_existing);
        }
        return last;
      }
      Sleep(0.25);
    }
    ADD_FAILURE() << "the screen \"" << name << "\" did not appear; last screenshot: " << last.path;
    return last;
  }

  fs::path root;
  std::unique_ptr<backend::Server> server;
  std::string base;
  pid_t app = 0;
  std::string window;
  int windowW = 0, windowH = 0;
  int shots = 0;

  VirtualClock clock;
  BuildSettings layoutSettings;
  MemorySecretStore layoutSecrets;
  SqlitePrefStore layoutPrefs{":memory:", layoutSecrets};
  LinuxDeviceInfo layoutDevice{layoutSettings, "/tmp"};
  Engine layout{clock};
};

}  // namespace journey
}  // namespace kestrova::shell
