// The interstitial in front of the mini-game, in the desktop window: the menu is landscape, and
// the ad that the Play button brings up covers the whole turned screen, with its Close button on
// it, until the user closes it and the run loads. Skipped without a display (it runs under xvfb
// with the other window journeys).
#include <gtest/gtest.h>

#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/ads/InterstitialAdManager.h"
#include "platform/shell/window.h"
#include "platform/standins/ads_sdk.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

StandinAdsSettings AdsUntilClosed() {
  StandinAdsSettings s;
  s.initLatency = 0;
  s.loadLatency = 0.2;
  s.showSeconds = 0;  // stays until its Close button is pressed
  s.seed = 5;
  return s;
}

class AppWindowJourneyMiniGameAds : public AppFixture {
 protected:
  AppWindowJourneyMiniGameAds() : ads(AdsUntilClosed()) {}
  void SetUp() override {
    if (!shell::DisplayAnnounced()) GTEST_SKIP() << "no display; the window journey runs under xvfb-run";
    SetAdsSdk(&ads);
    shell::ShellOptions options;
    options.windowHeight = 640;
    options.audio = false;
    std::string why;
    window = shell::Shell::Open(*engine, *device, options, &why);
    ASSERT_TRUE(window) << why;
    shots = fs::temp_directory_path() / ("kestrova-minigame-ads-journey-" + std::to_string(::getpid()));
    fs::create_directories(shots);
  }
  void TearDown() override {
    window.reset();
    SetAdsSdk(nullptr);
    if (!HasFailure()) fs::remove_all(shots);
  }

  void Frame() {
    window->PumpEvents();
    Step(1.0 / 60);
    window->Render();
  }
  bool FramesUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Click(GameObject* o) {
    ASSERT_NE(o, nullptr);
    UiRect r = WorldRect(*o);
    UiPoint p{r.x + r.w / 2, r.y + r.h / 2};
    window->router().PointerDown(p);
    window->router().PointerUp(p);
  }
  // The colour at a point of the landscape reference screen (960 x 540).
  std::array<int, 3> ColourAt(const std::vector<unsigned char>& px, int w, int h, float x, float y) {
    int ix = std::clamp(static_cast<int>(x * w / 960), 0, w - 1), iy = std::clamp(static_cast<int>(y * h / 540), 0, h - 1);
    const unsigned char* p = &px[(static_cast<size_t>(iy) * w + ix) * 4];
    return {p[0], p[1], p[2]};
  }

  StandinAdsSdk ads;
  std::unique_ptr<shell::Shell> window;
  fs::path shots;
};

TEST_F(AppWindowJourneyMiniGameAds, ThePlayInterstitialCoversTheWholeLandscapeScreen) {
  LoadScene("FlappyGameMainMenu");
  // The gate is kept across scenes, as the boot scene leaves it.
  engine->Build([&] {
    GameObject* gate = engine->CreateObject("InterstitialAdManager");
    gate->AddComponent<InterstitialAdManager>();
    engine->DontDestroyOnLoad(gate);
  });
  // The gate loads its ad when it starts.
  ASSERT_TRUE(FramesUntil([&] { return ads.counters().interstitialLoads > 0; }, 30));
  Advance(1);
  Frame();
  ASSERT_TRUE(window->landscape());

  Click(Object("Canvas/MenuCard/PlayButton"));
  ASSERT_TRUE(FramesUntil([&] { return Shown("InterstitialAdOverlay"); }, 30));
  Frame();
  const std::string path = (shots / "minigame-play-interstitial.png").string();
  std::string why;
  ASSERT_TRUE(window->SaveScreenshot(path, &why)) << why;
  if (const char* dir = std::getenv("KESTROVA_SCREENS_DIR"); dir && *dir) {
    fs::create_directories(dir);
    fs::copy_file(path, fs::path(dir) / "minigame-play-interstitial.png", fs::copy_options::overwrite_existing);
  }
  int w = 0, h = 0, n = 0;
  unsigned char* raw = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(raw, nullptr);
  std::vector<unsigned char> px(raw, raw + static_cast<size_t>(w) * h * 4);
  stbi_image_free(raw);

  // The ad's dark backdrop everywhere, the menu's sky and card nowhere: the corners, both sides
  // and where the menu card's buttons are.
  struct Point {
    const char* where;
    float x, y;
  } dark[] = {
      {"top left", 10, 10},       {"bottom left", 10, 530}, {"bottom right", 950, 530}, {"left side", 120, 300},
      {"right side", 840, 300},   {"menu's Play", 480, 285}, {"menu's Exit", 480, 375},
  };
  for (const Point& p : dark) {
    auto c = ColourAt(px, w, h, p.x, p.y);
    EXPECT_TRUE(c[0] < 30 && c[1] < 30 && c[2] < 40) << p.where << ": " << c[0] << "," << c[1] << "," << c[2];
  }
  // The Close button is on the screen, at its top right.
  UiRect close = WorldRect(*Object("InterstitialAdOverlay/CloseButton"));
  EXPECT_GT(close.x, 480);
  EXPECT_LE(close.x + close.w, 960);
  auto blue = ColourAt(px, w, h, close.x + 8, close.y + 8);
  EXPECT_GT(blue[2], 150) << "the Close button is drawn";

  Click(Object("InterstitialAdOverlay/CloseButton"));
  ASSERT_TRUE(FramesUntil([&] { return engine->activeSceneName() == "FlappyGame"; }, 240));
  EXPECT_FALSE(Shown("InterstitialAdOverlay"));
  EXPECT_TRUE(window->landscape());
}

}  // namespace
}  // namespace kestrova::testing
