// The mini-game in the desktop window, against the stand-in backend: from the home screen the
// user opens the mini-game's menu, plays in landscape with Space until the run ends, sees the
// game-over panel, goes back and is told on the home screen what the run won. The app runs in
// this process on a virtual clock with a seeded generator, so the run repeats exactly; Space and
// the clicks go through the window's input routing, and the screen is read from its screenshots.
// Skipped without a display (it runs under xvfb with the other window journeys).
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/miniGame1/ScoreManager.h"
#include "Scripts/miniGame1/flappyMovement.h"
#include "backend/server.h"
#include "platform/random.h"
#include "platform/render2d.h"
#include "platform/shell/window.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/flappy_autopilot.h"

namespace kestrova::shell {
bool ReadWindowPixels(SDL_Window* window, int x, int y, int w, int h, std::vector<unsigned char>& rgb);
}  // namespace kestrova::shell

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  float refW = 540, refH = 960;
  // The colour at a point of the reference screen.
  std::array<int, 3> At(float x, float y) const {
    int ix = std::clamp(static_cast<int>(x * w / refW), 0, w - 1), iy = std::clamp(static_cast<int>(y * h / refH), 0, h - 1);
    const unsigned char* p = &px[(static_cast<size_t>(iy) * w + ix) * 4];
    return {p[0], p[1], p[2]};
  }
  bool Dark(float x, float y) const {
    auto c = At(x, y);
    return c[0] < 70 && c[1] < 70 && c[2] < 90;
  }
};

class AppWindowJourneyMiniGame : public AppFixture {
 protected:
  void SetUp() override {
    if (!shell::DisplayAnnounced()) GTEST_SKIP() << "no display; the window journey runs under xvfb-run";
    backend::ServerOptions o;
    o.app_key = settings.app_key;
    o.seed_path = std::string(KESTROVA_SOURCE_DIR) + "/backend/seed/demo.json";
    o.password_iterations = 1000;
    o.clock = [this] { return serverNow.load(); };
    o.log = [](const std::string&) {};
    server = std::make_unique<backend::Server>(o);
    ASSERT_TRUE(server->Start()) << "backend did not start";
    UseBackend("http://127.0.0.1:" + std::to_string(server->port()) + "/");
    settings.extra["ads_fill_rate"] = "0";  // no ads: every gate lets its action through at once
    auto user = server->store().FindUserByEmail("ayla@demo.kestrova.test");
    ASSERT_TRUE(user);
    lid = user->lid;
    ticketsBefore = user->tickets;
    // Signed in, as a user who went through the sign-in screens earlier.
    prefs().SetString("email", user->email);
    prefs().SetString("lid", user->lid);

    shell::ShellOptions options;
    options.windowHeight = 640;
    options.audio = false;
    std::string why;
    window = shell::Shell::Open(*engine, *device, options, &why);
    ASSERT_TRUE(window) << why;
    shots = fs::temp_directory_path() / ("kestrova-minigame-journey-" + std::to_string(::getpid()));
    fs::create_directories(shots);
  }
  void TearDown() override {
    window.reset();
    if (server) server->Stop();
    if (!HasFailure()) fs::remove_all(shots);
  }

  // One frame of 1/60 s as the app's loop runs it, drawn every `drawEvery` frames.
  void Frame(int drawEvery = 1) {
    serverNow = clock.UtcMicros() / 1000000;
    window->PumpEvents();
    Step(1.0 / 60);
    if (++frames % drawEvery == 0) window->Render();
  }
  // Frames until `done`, with real time for the backend's replies between them.
  bool FramesUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame();
      PumpUntil([] { return true; }, 0.01);
    }
    return done();
  }
  // A click at the middle of a widget, through the window's input routing.
  void Click(const std::string& path) {
    GameObject* o = Object(path);
    ASSERT_NE(o, nullptr) << path;
    UiRect r = WorldRect(*o);
    UiPoint p{r.x + r.w / 2, r.y + r.h / 2};
    window->router().PointerDown(p);
    window->router().PointerUp(p);
  }
  // The screen as a picture; kept as `name` in $KESTROVA_SCREENS_DIR when the screens are being
  // collected.
  Shot Screenshot(const std::string& name) {
    Shot s;
    const std::string path = (shots / (name + ".png")).string();
    std::string why;
    EXPECT_TRUE(window->SaveScreenshot(path, &why)) << why;
    if (const char* dir = std::getenv("KESTROVA_SCREENS_DIR"); dir && *dir) {
      fs::create_directories(dir);
      fs::copy_file(path, fs::path(dir) / (name + ".png"), fs::copy_options::overwrite_existing);
    }
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &s.w, &s.h, &n, 4);
    if (!px) return s;
    s.px.assign(px, px + static_cast<size_t>(s.w) * s.h * 4);
    stbi_image_free(px);
    if (window->landscape()) std::swap(s.refW, s.refH);
    return s;
  }
  flappyMovement* Player() const {
    GameObject* p = engine->FindWithTag("Player");
    return p ? p->GetComponent<flappyMovement>() : nullptr;
  }

  std::unique_ptr<backend::Server> server;
  std::atomic<int64_t> serverNow{0};
  std::unique_ptr<shell::Shell> window;
  std::string lid;
  int64_t ticketsBefore = 0;
  fs::path shots;
  int frames = 0;
};

TEST_F(AppWindowJourneyMiniGame, PlayWithSpaceUntilTheRunEndsThenHomeTellsWhatItWon) {
  SeedGameRandom(20270101);
  LoadScene("MainScene");
  ASSERT_TRUE(FramesUntil([&] { return engine->activeSceneName() == "MainScene"; }, 10));
  Advance(1);  // the app has been open a while

  // The home screen's Play button opens the menu, turned to landscape.
  Click("Canvas/NavigationBar/PlayButton");
  ASSERT_TRUE(FramesUntil([&] { return engine->activeSceneName() == "FlappyGameMainMenu"; }, 10));
  Frame();
  EXPECT_TRUE(window->landscape());
  Screenshot("minigame-menu");
  Click("Canvas/MenuCard/PlayButton");
  ASSERT_TRUE(FramesUntil([&] { return engine->activeSceneName() == "FlappyGame"; }, 120));
  EXPECT_TRUE(window->landscape());

  // Space, whenever the player sinks below the next gap, until the run has won a ticket; then
  // no more Space, and the player falls.
  FlappyAutopilot pilot(*engine);
  int frame = 0;
  for (; frame < 60 * 600 && ScoreManager::Instance && ScoreManager::Instance->score < 100; ++frame) {
    if (pilot.BeforeFrame()) {
      // The key goes through the window's routing, as a keyboard's Space does.
      engine->input().ReleaseKey(Key::Space);
      window->router().KeyDown(Key::Space);
    } else {
      window->router().KeyUp(Key::Space);
    }
    Frame(30);
    ASSERT_FALSE(Player()->isDead) << "died at frame " << frame << " with " << ScoreManager::Instance->score;
  }
  const int score = ScoreManager::Instance->score;
  ASSERT_GE(score, 100);
  window->router().KeyUp(Key::Space);
  ASSERT_TRUE(FramesUntil([&] { return Player()->isDead; }, 300));
  // 1.5 s of falling, then the panel; its submission is answered by the backend.
  ASSERT_TRUE(FramesUntil([&] { return Shown("Canvas/GameOverPanel"); }, 200));
  ASSERT_TRUE(Settle(10));
  EXPECT_EQ(TextOf("Canvas/GameOverPanel/ScoreText"), std::to_string(score));
  EXPECT_EQ(TextOf("Canvas/GameOverPanel/TicketText"), std::to_string(score / 100));
  EXPECT_TRUE(LoggedContaining("Score submitted: "));
  Shot over = Screenshot("minigame-over");
  EXPECT_TRUE(over.Dark(262, 470)) << "the game-over panel covers the bright sky";
  EXPECT_FALSE(over.Dark(100, 300)) << "beside it the world is still drawn";
  EXPECT_EQ(server->store().FindUserByLid(lid)->tickets, ticketsBefore + score / 100);

  // Back to the screen the game was opened from: portrait again, with the won-tickets popup.
  Click("Canvas/GameOverPanel/BackButton");
  ASSERT_TRUE(FramesUntil([&] { return engine->activeSceneName() == "MainScene"; }, 10));
  ASSERT_TRUE(FramesUntil([&] { return Shown("Canvas/TicketPopup"); }, 30));
  Frame();
  EXPECT_FALSE(window->landscape());
  EXPECT_EQ(TextOf("Canvas/TicketPopup/Card/MessageText"),
            "You won " + std::to_string(score / 100) + " tickets in the Dorado Rivadi game!");
  EXPECT_FALSE(prefs().HasKey("FlappyReward"));
  Shot home = Screenshot("minigame-won");
  auto card = home.At(50, 620);
  EXPECT_NEAR(card[0], 32, 8);
  EXPECT_NEAR(card[1], 38, 8);
  EXPECT_NEAR(card[2], 62, 8);
  Click("Canvas/TicketPopup/Card/OkButton");
  EXPECT_FALSE(Shown("Canvas/TicketPopup"));
}

// During play every frame changes (the player falls or rises, the ground scrolls), so every frame
// is drawn; and what the X server shows follows the player from frame to frame. Nothing here
// asks for a screenshot, which would force a drawing.
TEST_F(AppWindowJourneyMiniGame, DuringPlayEveryFrameIsDrawnAndThePlayerMovesOnTheWindow) {
  SeedGameRandom(20270101);
  LoadScene("FlappyGame");
  ASSERT_TRUE(FramesUntil([&] { return engine->activeSceneName() == "FlappyGame"; }, 10));
  for (int i = 0; i < 10; ++i) Frame();  // the window has turned to landscape
  ASSERT_TRUE(window->landscape());

  // Where the player's body starts, from the top of its column, in window pixels: from the
  // scene, as the world is drawn (its body's ellipse starts at 16 % of the sprite's height).
  auto expectedTop = [&](float& columnX) {
    Camera2D* camera = Camera2D::Main(*engine);
    GameObject* player = engine->FindWithTag("Player");
    auto* sprite = player->GetComponent<SpriteRenderer>();
    const shell::Viewport vp = window->WindowViewport();
    const float ppu = vp.refH / (2 * camera->orthographicSize);
    const Vec3 p = player->position(), c = camera->gameObject().position();
    const float w = sprite->width * ppu, h = sprite->height * ppu;
    UiRect r = vp.ToWindow({vp.refW / 2 + (p.x - c.x) * ppu - w / 2, vp.refH / 2 - (p.y - c.y) * ppu - h / 2, w, h});
    columnX = r.x + 0.48f * r.w;
    return r.y + 0.16f * r.h;
  };
  // Where the window shows the body colour first in that column (-1: nowhere).
  auto shownTop = [&](float columnX) {
    int winW = 0, winH = 0;
    SDL_GetWindowSize(window->sdlWindow(), &winW, &winH);
    std::vector<unsigned char> column;
    if (!shell::ReadWindowPixels(window->sdlWindow(), static_cast<int>(columnX), 0, 1, winH, column)) return -1.f;
    for (int y = 0; y < winH; ++y) {
      const unsigned char* p = &column[static_cast<size_t>(y) * 3];
      if (std::abs(p[0] - 0xF4) < 24 && std::abs(p[1] - 0xB4) < 24 && std::abs(p[2] - 0x1A) < 40) return static_cast<float>(y);
    }
    return -1.f;
  };

  FlappyAutopilot pilot(*engine);
  constexpr int kFrames = 180;
  int drawn = 0, followed = 0;
  float lastShown = -1, lastExpected = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (pilot.BeforeFrame()) {
      engine->input().ReleaseKey(Key::Space);
      window->router().KeyDown(Key::Space);
    } else {
      window->router().KeyUp(Key::Space);
    }
    window->PumpEvents();
    Step(1.0 / 60);
    ASSERT_FALSE(Player()->isDead) << "died at frame " << frame;
    if (!window->Render()) continue;
    ++drawn;
    float columnX = 0;
    const float expected = expectedTop(columnX), shown = shownTop(columnX);
    ASSERT_GE(shown, 0) << "frame " << frame << ": the player is not on the window";
    EXPECT_NEAR(shown, expected, 3) << "frame " << frame << ": the window shows the player where it was";
    // Consecutive drawn frames: where the player moved by two pixels or more, so did its picture.
    if (lastShown >= 0 && std::abs(expected - lastExpected) >= 2) {
      EXPECT_NEAR(shown - lastShown, expected - lastExpected, 2) << "frame " << frame;
      ++followed;
    }
    lastShown = shown;
    lastExpected = expected;
  }
  EXPECT_GE(drawn, kFrames * 99 / 100) << "frames drawn of " << kFrames << " run";
  EXPECT_GT(followed, kFrames / 4) << "the player moved on the window in few of the frames";
}

}  // namespace
}  // namespace kestrova::testing
