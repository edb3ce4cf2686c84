// The real window (needs a display: run under xvfb-run; skipped without one). Events are put in
// SDL's queue at window positions, as the desktop would deliver them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/shell/window.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// Opens a real shell over a scene of one canvas, one button and one input field, then checks what
// reaches the widgets and what gets drawn. Input takes two steps: the helpers only put events in
// SDL's queue, and nothing acts on them until PumpEvents runs. Rendering is a separate call, which
// also carries out orientation changes and reports whether it drew. Results are read back from the
// widgets, the window size, screenshot files and this recording device, which keeps the clipboard
// text and opened URLs in memory.
class RecordingDevice final : public DeviceInfo {
 public:
  std::optional<NetworkReachability> Reachability() override { return NetworkReachability::ReachableViaLocalAreaNetwork; }
  std::optional<bool> NetworkInterfaceAvailable() override { return true; }
  std::string DeviceUniqueIdentifier() override { return "device"; }
  int ApiLevel() override { return 34; }
  std::string AppVersion() override { return "1.0.0"; }
  std::string DataFolder() override { return "/tmp"; }
  std::string GetClipboard() override { return clipboard; }
  void SetClipboard(const std::string& text) override { clipboard = text; }
  void OpenURL(const std::string& url) override { opened.push_back(url); }
  std::string clipboard;
  std::vector<std::string> opened;
};

// A fresh scene and shell for each test. The window is half the 540 by 960 reference size, and the
// pixel numbers in the tests follow from that scale.
class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAnnounced()) GTEST_SKIP() << "no display; the window tests run under xvfb-run";
    canvas = engine.CreateObject("Canvas");
    canvas->rect = {0, 0, 540, 960};
    canvas->AddComponent<Image>()->color = Color::Rgb(18, 22, 38);
    GameObject* b = engine.CreateObject("Button", canvas);
    b->rect = {120, 400, 300, 80};
    b->AddComponent<Image>()->color = Color::Rgb(70, 96, 230);
    button = b->AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });
    GameObject* f = engine.CreateObject("Field", canvas);
    f->rect = {40, 200, 460, 64};
    f->AddComponent<Image>();
    field = f->AddComponent<InputField>();

    // The process id keeps parallel runs apart. The folder is removed but not created here, so a
    // test that writes there directly has to make it first.
    shotDir = ::testing::TempDir() + "/shell-window-" + std::to_string(::getpid());
    std::filesystem::remove_all(shotDir);
    ShellOptions options;
    // 480 is half of 960, so the scale is 0.5 and the width comes out as 270.
    options.windowHeight = 480;
    options.screenshotDir = shotDir;
    // Only the audio test opens a device (the others keep the machine's sound system out).
    options.audio = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Audio") == 0;
    std::string why;
    shell = Shell::Open(engine, device, options, &why);
    ASSERT_NE(shell, nullptr) << why;
    // Takes the events that opening the window left in the queue, before a test adds its own.
    shell->PumpEvents();
  }
  // Runs after a skipped SetUp too; the shell is then null and the path empty, and both calls do
  // nothing. Otherwise the shell closes while the engine and device it was opened with still
  // exist.
  void TearDown() override {
    shell.reset();
    std::filesystem::remove_all(shotDir);
  }

  // The centre of a widget in window coordinates.
  SDL_Point CentreOf(const Component& c) {
    // For the button at {120, 400, 300, 80}, scale 0.5 without bars gives {60, 200, 150, 40} in
    // the window, so its centre is (135, 220).
    UiRect r = shell->WindowViewport().ToWindow(WorldRect(c.gameObject()));
    return {static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2)};
  }
  void PushMouse(Uint32 type, SDL_Point p) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(shell->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = p.x;
    e.button.y = p.y;
    SDL_PushEvent(&e);
  }
  // Both halves of the click wait in the queue and are handled by the same PumpEvents call.
  void Click(SDL_Point p) {
    PushMouse(SDL_MOUSEBUTTONDOWN, p);
    PushMouse(SDL_MOUSEBUTTONUP, p);
  }
  // SDL's text event has a small fixed buffer, and SDL_strlcpy cuts what does not fit, so long
  // text needs several pushes.
  void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(shell->sdlWindow());
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  // Queues the press and its release. SDL makes no text event from a key queued this way, so
  // characters go through PushText; modifiers exist only in the event, and SDL's own modifier
  // state stays as it was.
  void PushKey(SDL_Keycode key, Uint16 mods = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(shell->sdlWindow());
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  SDL_Point WindowSize() {
    SDL_Point s{};
    SDL_GetWindowSize(shell->sdlWindow(), &s.x, &s.y);
    return s;
  }

  // Declaration order matters: the engine is built from the clock, and the shell, declared after
  // engine and device, is destroyed before them.
  VirtualClock clock;
  Engine engine{clock};
  RecordingDevice device;
  std::unique_ptr<Shell> shell;
  GameObject* canvas = nullptr;
  Button* button = nullptr;
  InputField* field = nullptr;
  int clicks = 0;
  std::string shotDir;
};

TEST_F(ShellWindow, OpensPortraitAtTheAskedHeight) {
  SDL_Point size = WindowSize();
  EXPECT_EQ(size.x, 270);
  EXPECT_EQ(size.y, 480);
  EXPECT_FALSE(shell->landscape());
}

TEST_F(ShellWindow, ClickAtAWidgetsWindowPositionPressesIt) {
  Click(CentreOf(*button));
  EXPECT_TRUE(shell->PumpEvents());
  EXPECT_EQ(clicks, 1);
  // At scale 0.5 this is reference point (10, 10), outside both the button and the field, so the
  // count must stay at 1.
  Click({5, 5});  // the backdrop
  shell->PumpEvents();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ShellWindow, KeyboardTypesIntoTheClickedInput) {
  Click(CentreOf(*field));
  PushText("ayşe@");
  PushText("x.io");
  PushKey(SDLK_BACKSPACE);
  shell->PumpEvents();
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(field->text(), "ayşe@x.i");
  PushKey(SDLK_RETURN);
  shell->PumpEvents();
  EXPECT_FALSE(field->isFocused());
}

TEST_F(ShellWindow, CtrlVPastesTheDesktopClipboardWithoutLineBreaks) {
  // The shell's device passes the copy on to the fixture's device. The line break stays on the
  // clipboard and is dropped only when pasting into the field.
  shell->device().SetClipboard("REF-ĞÜ42\n");
  EXPECT_EQ(device.clipboard, "REF-ĞÜ42\n") << "the platform device still sees the copy";
  EXPECT_EQ(shell->device().GetClipboard(), "REF-ĞÜ42\n");
  Click(CentreOf(*field));
  PushKey(SDLK_v, KMOD_LCTRL);
  shell->PumpEvents();
  EXPECT_EQ(field->text(), "REF-ĞÜ42");
}

TEST_F(ShellWindow, CtrlACtrlCAndCtrlXCopyAndCutThroughTheDesktopClipboard) {
  Click(CentreOf(*field));
  field->SetText("ann@example.com");
  field->Focus();
  PushKey(SDLK_c, KMOD_LCTRL);
  shell->PumpEvents();
  // The recording device is new for each test, so an empty string here shows that no copy reached
  // it.
  EXPECT_EQ(device.clipboard, "") << "nothing selected, nothing copied";
  // Right Ctrl here and left Ctrl below: either key has to work.
  PushKey(SDLK_a, KMOD_RCTRL);
  PushKey(SDLK_c, KMOD_LCTRL);
  shell->PumpEvents();
  EXPECT_EQ(device.clipboard, "ann@example.com");
  EXPECT_EQ(shell->device().GetClipboard(), "ann@example.com") << "on the desktop's clipboard too";
  EXPECT_EQ(field->text(), "ann@example.com");
  // No second Ctrl+A is pushed, so the selection has to survive the copy for the cut to empty the
  // field.
  PushKey(SDLK_x, KMOD_LCTRL);
  shell->PumpEvents();
  EXPECT_EQ(field->text(), "");
  PushKey(SDLK_v, KMOD_LCTRL);
  shell->PumpEvents();
  EXPECT_EQ(field->text(), "ann@example.com");
}

TEST_F(ShellWindow, SpaceReachesTheEngineInput) {
  PushKey(SDLK_SPACE);
  shell->PumpEvents();
  // The key is read after a tick, the frame in which it counts as down. Press and release came in
  // the same pump, and the press must still be seen.
  engine.Tick();
  EXPECT_TRUE(engine.input().GetKeyDown(Key::Space));
}

TEST_F(ShellWindow, ClosingTheWindowEndsThePump) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(shell->PumpEvents());
  EXPECT_TRUE(shell->closed());
}

TEST_F(ShellWindow, LandscapeOrientationTurnsTheWindowAndBack) {
  engine.set_orientation(ScreenOrientation::LandscapeLeft);
  // Setting the orientation alone does not turn the window; the shell picks it up when rendering,
  // so each change is followed by a Render before the checks.
  shell->Render();
  EXPECT_TRUE(shell->landscape());
  SDL_Point size = WindowSize();
  EXPECT_EQ(size.x, 480);
  EXPECT_EQ(size.y, 270);
  Viewport vp = shell->WindowViewport();
  EXPECT_FLOAT_EQ(vp.refW, 960);
  EXPECT_FLOAT_EQ(vp.scale, 0.5f);

  engine.set_orientation(ScreenOrientation::AutoRotation);  // stays as it is
  shell->Render();
  EXPECT_TRUE(shell->landscape());
  engine.set_orientation(ScreenOrientation::Portrait);
  shell->Render();
  size = WindowSize();
  EXPECT_EQ(size.x, 270);
  EXPECT_EQ(size.y, 480);
}

TEST_F(ShellWindow, ScreenshotHoldsTheReferenceScreenWithoutTheBars) {
  // Height limits the scale to 480 / 960 = 0.5, so the picture is 270 wide and (470 - 270) / 2 =
  // 100 remains on each side.
  SDL_SetWindowSize(shell->sdlWindow(), 470, 480);  // bars of 100 pixels left and right
  shell->PumpEvents();
  std::string path = shotDir + "/shot.png";
  std::filesystem::create_directories(shotDir);
  std::string why;
  ASSERT_TRUE(shell->SaveScreenshot(path, &why)) << why;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 270);
  EXPECT_EQ(h, 480);
  // The image is loaded with four channels forced, so pixel (x, y) starts at (y * w + x) * 4;
  // alpha is left out of the comparison.
  auto at = [&](int x, int y) { return std::vector<int>{px[(y * w + x) * 4], px[(y * w + x) * 4 + 1], px[(y * w + x) * 4 + 2]}; };
  EXPECT_EQ(at(2, 2), (std::vector<int>{18, 22, 38}));     // the canvas, not a bar
  EXPECT_EQ(at(135, 220), (std::vector<int>{70, 96, 230}));  // the button at half scale
  stbi_image_free(px);
}

// The screenshot folder does not exist at this point, so the shell has to create it as well as
// count up the file names.
TEST_F(ShellWindow, F12WritesNumberedScreenshots) {
  for (int i = 0; i < 2; ++i) {
    PushKey(SDLK_F12);
    shell->PumpEvents();
    shell->Render();
  }
  EXPECT_TRUE(std::filesystem::exists(shotDir + "/screen-001.png"));
  EXPECT_TRUE(std::filesystem::exists(shotDir + "/screen-002.png"));
}

// A frame that changes nothing is not drawn again; a change, an exposed window or a second gone
// by is.
TEST_F(ShellWindow, UnchangedFramesAreNotDrawnAgain) {
  // Render returns true only when it drew, so each expected true below is followed by a false that
  // shows the reason was used up.
  EXPECT_TRUE(shell->Render());
  EXPECT_FALSE(shell->Render());
  EXPECT_FALSE(shell->Render());
  field->SetText("typed");
  EXPECT_TRUE(shell->Render());
  EXPECT_FALSE(shell->Render());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  e.window.windowID = SDL_GetWindowID(shell->sdlWindow());
  SDL_PushEvent(&e);
  shell->PumpEvents();
  EXPECT_TRUE(shell->Render());
  // Just over the one-second limit on the virtual clock, so the test does not really wait; the
  // tick lets the engine take in the new time.
  clock.Advance(1.01);
  engine.Tick();
  EXPECT_TRUE(shell->Render()) << "at least one drawing a second";
  const uint64_t drawn = shell->framesDrawn();
  EXPECT_FALSE(shell->Render());
  EXPECT_EQ(shell->framesDrawn(), drawn);
}

TEST_F(ShellWindow, WaitingEndsEarlyForAnEvent) {
  // SDL_PollEvent with null only reports whether something is pending and PumpEvents removes it.
  // An event left over would end the first wait at once instead of letting it time out.
  while (SDL_PollEvent(nullptr) && shell->PumpEvents()) {
  }
  EXPECT_FALSE(shell->WaitForEvent(0.05));
  PushKey(SDLK_a);
  EXPECT_TRUE(shell->WaitForEvent(5));
}

// The name must begin with "Audio": SetUp looks for that prefix to decide whether the shell may
// open a sound device.
TEST_F(ShellWindow, AudioIsTheDeviceWhenOneOpensAndIsRestoredOnClose) {
  AudioOutput* during = &Audio();
  // Whether a device opens depends on the machine, so both outcomes are accepted: a real output,
  // or the recording one still in place.
  if (shell->audioOpen())
    EXPECT_EQ(dynamic_cast<RecordingAudioOutput*>(during), nullptr);
  else
    EXPECT_NE(dynamic_cast<RecordingAudioOutput*>(during), nullptr);
  // Closes the shell inside the test to see the recording output come back; the reset in TearDown
  // then finds nothing to do.
  shell.reset();
  EXPECT_NE(dynamic_cast<RecordingAudioOutput*>(&Audio()), nullptr);
}

}  // namespace
}  // namespace kestrova::shell
