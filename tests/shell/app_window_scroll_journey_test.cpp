// The raffle list in the real window scrolls as a desktop user expects: with the mouse wheel and
// by dragging it, and a drag that starts on a card's button does not press the button. The app
// runs against the stand-in backend with a stored session (so it opens on the home scene); the
// test moves the pointer through the X server (xdotool) and reads the app's own screenshots (F12).
// Skipped without a display or without xdotool.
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

bool SendCloseRequest(unsigned long window);

namespace {

namespace fs = std::filesystem;
namespace palette = scenekit::palette;

constexpr const char* kKey = "ScrollJourneyKey0123456789abcde";

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}
bool Ok(const std::string& command) { return std::system(command.c_str()) == 0; }
void Pause(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  bool Is(float x, float y, Color c, int tolerance = 6) const {
    int ix = static_cast<int>(x * w / 540), iy = static_cast<int>(y * h / 960);
    const unsigned char* p = &px[(static_cast<size_t>(iy) * w + ix) * 4];
    auto ch = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    return std::abs(p[0] - ch(c.r)) <= tolerance && std::abs(p[1] - ch(c.g)) <= tolerance &&
           std::abs(p[2] - ch(c.b)) <= tolerance;
  }
};

class AppWindowJourneyScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAnnounced()) GTEST_SKIP() << "no display; the window journey runs under xvfb-run";
    if (!Ok("command -v xdotool >/dev/null 2>&1")) GTEST_SKIP() << "xdotool is not installed";
    root = fs::temp_directory_path() / ("kestrova-scroll-journey-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");
    backend::ServerOptions o;
    o.app_key = kKey;
    o.seed_path = std::string(KESTROVA_SOURCE_DIR) + "/backend/seed/demo.json";
    o.password_iterations = 1000;
    o.log = [](const std::string&) {};
    server = std::make_unique<backend::Server>(o);
    ASSERT_TRUE(server->Start());
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    std::ofstream(root / "settings.json") << "{\"backend_base_url\": \"" << base << "kestrova/\", \"app_key\": \"" << kKey
                                          << "\", \"probe_url\": \"" << base << "probe\", \"website_url\": \"" << base
                                          << "\", \"app_version\": \"1.0.0\", \"culture\": \"en-US\"}\n";
    // A signed-in device: the boot goes through the ban check to the home scene.
    {
      MemorySecretStore secrets;
      SqlitePrefStore prefs((root / "data" / "prefs.sqlite").string(), secrets);
      prefs.SetString("email", "ayla@demo.kestrova.test");
      prefs.SetString("lid", "a3f19c07d2e84b6f5c1e9a20");
      prefs.Save();
    }
    // Where the list is on the screen, from the same scene built here.
    layoutSettings.app_version = "1.0.0";
    Services& s = Platform();
    s.clock = &clock;
    s.prefs = &layoutPrefs;
    s.device = &layoutDevice;
    s.settings = &layoutSettings;
    scenes::RegisterScenes(layout);
    layout.LoadScene("MainScene");
    layout.FlushSceneLoad();
    list = WorldRect(*layout.FindRoot("Canvas")->FindChild("RaffleList/ListView"));
  }
  void TearDown() override {
    if (app > 0) {
      ::kill(app, SIGKILL);
      ::waitpid(app, nullptr, 0);
    }
    if (server) server->Stop();
    Platform() = Services{};
    if (!HasFailure()) fs::remove_all(root);
  }

  void StartApp() {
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
      std::string found = Output("xdotool search --name '^Kestrova$' 2>/dev/null");
      window = found.substr(0, found.find('\n'));
      if (window.empty()) Pause(0.1);
    }
    ASSERT_FALSE(window.empty()) << "no window appeared";
  }
  int CloseApp() {
    EXPECT_TRUE(SendCloseRequest(std::stoul(window)));
    int status = -1;
    for (int i = 0; i < 100; ++i, Pause(0.1))
      if (::waitpid(app, &status, WNOHANG) == app) {
        app = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    ADD_FAILURE() << "the app did not end";
    return -1;
  }

  // Window pixels of a point in reference units (the window is the reference size).
  std::string At(float x, float y) {
    return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
  }
  void Pointer(const std::string& what) { ASSERT_TRUE(Ok("xdotool " + what)) << what; }

  Shot Shoot() {
    Shot s;
    const fs::path file = root / "data" / "screenshots" / ("screen-" + std::string(3 - std::to_string(shots + 1).size(), '0') + std::to_string(shots + 1) + ".png");
    if (!Ok("xdotool key F12")) return s;
    for (int i = 0; i < 50 && !fs::exists(file); ++i) Pause(0.1);
    if (!fs::exists(file)) return s;
    ++shots;
    int n = 0;
    unsigned char* px = stbi_load(file.c_str(), &s.w, &s.h, &n, 4);
    if (px) {
      s.px.assign(px, px + static_cast<size_t>(s.w) * s.h * 4);
      stbi_image_free(px);
    }
    return s;
  }
  // How far the list is scrolled, read off the screen: the first card's lower edge is at
  // 86 units from the list's top when unscrolled and moves up as the list scrolls.
  int OffsetOnScreen(const Shot& s) {
    for (int y = 0; y < 92; ++y)
      if (!s.Is(list.x + 5, list.y + y, palette::kPanel)) return 86 - y;
    return -1;
  }
  // Screenshots until the list shows `offset` (within 2 units); the last offset seen.
  int WaitForOffset(int offset, double seconds = 15) {
    int seen = -1000;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < until; Pause(0.2)) {
      Shot s = Shoot();
      if (s.w == 0) continue;
      seen = OffsetOnScreen(s);
      if (std::abs(seen - offset) <= 2) return seen;
    }
    return seen;
  }

  fs::path root;
  std::unique_ptr<backend::Server> server;
  pid_t app = 0;
  std::string window;
  int shots = 0;
  UiRect list;
  VirtualClock clock;
  BuildSettings layoutSettings;
  MemorySecretStore layoutSecrets;
  SqlitePrefStore layoutPrefs{":memory:", layoutSecrets};
  LinuxDeviceInfo layoutDevice{layoutSettings, "/tmp"};
  Engine layout{clock};
};

TEST_F(AppWindowJourneyScroll, TheRaffleListScrollsWithTheWheelAndByDragging) {
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  // The home scene with its cards, unscrolled.
  ASSERT_EQ(WaitForOffset(0, 20), 0) << "the list did not appear";

  // One notch of the wheel over the list: 64 units on.
  const float x = list.x + 200, y = list.y + 200;
  Pointer("mousemove --window " + window + " " + At(x, y) + " click 5");
  EXPECT_NEAR(WaitForOffset(64), 64, 2) << "wheel";

  // Dragging the list down by 50 units shows what is above; the drag starts on a card's Join
  // button (the right end of a card) and presses nothing.
  const float joinX = list.x + 442;
  Pointer("mousemove --window " + window + " " + At(joinX, y) + " mousedown 1");
  for (int k = 1; k <= 5; ++k) Pointer("mousemove --window " + window + " " + At(joinX, y + 10 * k) + " sleep 0.05");
  Pointer("mouseup 1");
  EXPECT_NEAR(WaitForOffset(14), 14, 2) << "drag";
  Pause(0.5);
  Shot after = Shoot();
  ASSERT_GT(after.w, 0);
  EXPECT_FALSE(after.Is(5, 500, Color::Rgb(8, 8, 12))) << "no ad, so no Join was pressed";
  EXPECT_FALSE(after.Is(40, 160, palette::kPanel) && after.Is(5, 155, palette::kDimmer)) << "no join popup";

  EXPECT_EQ(CloseApp(), 0);
}

}  // namespace
}  // namespace kestrova::shell
