// The missions screen in the app's real window: a signed-in demo user opens it from the
// navigation bar, claims the completed mission and sees it checked and the tickets credited, then
// opens the referral list on the profile. Same way of driving the app as the other window
// journeys (xdotool clicks, the app's own F12 screenshots); skipped without a display or xdotool.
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

constexpr const char* kAppKey = "MissionWindowKey0123456789abcde";
constexpr const char* kAylaLid = "a3f19c07d2e84b6f5c1e9a20";

struct Rgb {
  int r, g, b;
};
Rgb Of(Color c) { return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)}; }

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

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool Sh(const std::string& command) { return std::system(command.c_str()) == 0; }
void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

class AppWindowJourneyMissions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAnnounced()) GTEST_SKIP() << "no display; the window journey runs under xvfb-run";
    if (!Sh("command -v xdotool >/dev/null 2>&1")) GTEST_SKIP() << "xdotool is not installed";
    root = fs::temp_directory_path() / ("kestrova-mission-journey-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");

    backend::ServerOptions o;
    o.app_key = kAppKey;
    o.seed_path = std::string(KESTROVA_SOURCE_DIR) + "/backend/seed/demo.json";
    o.password_iterations = 1000;
    o.log = [](const std::string&) {};
    server = std::make_unique<backend::Server>(o);
    ASSERT_TRUE(server->Start()) << "backend did not start";
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    // No ad is ever ready, so the claim goes through the gate at once.
    std::ofstream(root / "settings.json") << "{\n"
        << "  \"backend_base_url\": \"" << base << "kestrova/\",\n"
        << "  \"app_key\": \"" << kAppKey << "\",\n"
        << "  \"probe_url\": \"" << base << "probe\",\n"
        << "  \"website_url\": \"" << base << "\",\n"
        << "  \"referral_site\": \"" << base.substr(0, base.size() - 1) << "\",\n"
        << "  \"app_version\": \"1.0.0\",\n"
        << "  \"culture\": \"en-US\",\n"
        << "  \"ads_fill_rate\": 0\n"
        << "}\n";
    // A signed-in install that has closed the missions intro before.
    {
      MemorySecretStore secrets;
      SqlitePrefStore prefs((root / "data" / "prefs.sqlite").string(), secrets);
      ASSERT_TRUE(prefs.ok()) << prefs.error();
      prefs.SetString("email", "ayla@demo.kestrova.test");
      prefs.SetString("lid", kAylaLid);
      prefs.SetInt("dailyMissionPopupShown", 1);
    }

    layoutSettings.backend_base_url = base + "kestrova/";
    layoutSettings.app_version = "1.0.0";
    Services& s = Platform();
    s.clock = &clock;
    s.prefs = &layoutPrefs;
    s.device = &layoutDevice;
    s.settings = &layoutSettings;
    scenes::RegisterScenes(layout);
  }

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

  int CloseApp() {
    EXPECT_TRUE(SendCloseRequest(std::stoul(window)));
    int status = -1;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(app, &status, WNOHANG) == app) {
        app = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(0.1);
    }
    ADD_FAILURE() << "the app did not end after its window was closed";
    return -1;
  }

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

  void ClickAt(float refX, float refY) {
    UiRect r = Viewport::Fit(false, static_cast<float>(windowW), static_cast<float>(windowH)).ToWindow({refX, refY, 0, 0});
    ASSERT_TRUE(Sh("xdotool mousemove --window " + window + " " + std::to_string(static_cast<int>(r.x)) + " " +
                   std::to_string(static_cast<int>(r.y)) + " click 1"));
    Sleep(0.15);
  }

  Screen Shoot() {
    Screen s;
    const fs::path file = root / "data" / "screenshots" /
                          ("screen-" + std::string(3 - std::to_string(shots + 1).size(), '0') + std::to_string(shots + 1) + ".png");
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

TEST_F(AppWindowJourneyMissions, TheUserClaimsACompletedMissionAndSeesTheReferrals) {
  const auto ticketsBefore = server->UserTickets(kAylaLid);
  ASSERT_TRUE(ticketsBefore.has_value());
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  WaitForScreen("home", [&](const Screen& s) { return s.Is(25, 125, palette::kPanel) && s.Is(270, 879, palette::kPanel); });

  // The first row is the demo's completed mission: its claim button is lit, its mark grey.
  Click("MainScene", "Canvas/NavigationBar/MissionsButton");
  const UiRect content = RectOf("missionScene", "Canvas/MissionList/ListArea/ListView");
  const float claimX = content.x + 376 + 6, claimY = content.y + 22 + 6;  // off the label
  const float markX = content.x + 17, markY = content.y + 19;
  WaitForScreen("missions", [&](const Screen& s) {
    return s.Is(claimX, claimY, palette::kButton) && s.Is(markX, markY, Color::Rgb(96, 104, 130));
  });

  ClickAt(claimX, claimY);
  WaitForScreen("mission-claimed", [&](const Screen& s) {
    return !s.Is(claimX, claimY, palette::kButton) && s.Is(markX, markY, Color::Rgb(72, 190, 120));
  });

  // The referral list on the profile, from the "My referrals" button.
  Click("missionScene", "Canvas/NavigationBar/ProfileButton");
  WaitForScreen("profile", [&](const Screen& s) { return s.Is(25, 445, palette::kButton); });
  Click("profileScene", "Canvas/MyRefsButton");
  const UiRect list = RectOf("profileScene", "Canvas/MyRefsPopup/ReferralList");
  WaitForScreen("referrals", [&](const Screen& s) {
    return s.Is(list.x + 4, list.y + 4, palette::kBackground) && s.InkOn({list.x, list.y, list.w, 76}, palette::kBackground) > 300;
  });

  EXPECT_EQ(CloseApp(), 0);
  EXPECT_EQ(server->UserTickets(kAylaLid), *ticketsBefore + 2) << "the Watch 3 Ads prize, credited once";
}

}  // namespace
}  // namespace kestrova::shell
