// The desktop shell: one SDL window that shows the engine's active scene at the reference
// resolution (540 x 960 portrait, 960 x 540 when the engine asks for landscape), scaled to the
// window with bars where the aspect ratio differs. Mouse, touch and keyboard go through the
// InputRouter; audio plays through SDL; the clipboard and links use the desktop's.
//
// Keys beyond text entry: Backspace deletes, Return presses the form's main button (the focused
// input's submitButton) or ends editing, Escape ends editing, Tab moves to the next input,
// Ctrl+A selects all of an input, Ctrl+C and Ctrl+X copy and cut it, Ctrl+V pastes, F12 saves a
// screenshot (when a folder is set). The mouse wheel scrolls the list under the pointer.
#pragma once

#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/shell/input_router.h"
#include "platform/shell/renderer.h"
#include "platform/shell/viewport.h"
#include "platform/shell/world_renderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace kestrova::shell {

class SdlAudioOutput;

struct ShellOptions {
  std::string title = "Kestrova";
  // Pixels; 0 takes $KESTROVA_WINDOW_HEIGHT, or else one that fits the display, at most 960.
  int windowHeight = 0;
  std::string screenshotDir;  // where F12 writes screen-NNN.png; "" turns F12 off
  std::string fontDir = DefaultFontDir();
  bool audio = true;
};

// A display server is announced (DISPLAY or WAYLAND_DISPLAY is set and not empty).
bool DisplayAnnounced();

// The device service while the window is up: clipboard and URL opening through SDL, everything
// else from the platform's device (which also still sees each copy and each URL opened).
class ShellDevice final : public DeviceInfo {
 public:
  explicit ShellDevice(DeviceInfo& platform) : platform_(platform) {}
  std::optional<NetworkReachability> Reachability() override { return platform_.Reachability(); }
  std::optional<bool> NetworkInterfaceAvailable() override { return platform_.NetworkInterfaceAvailable(); }
  std::string DeviceUniqueIdentifier() override { return platform_.DeviceUniqueIdentifier(); }
  int ApiLevel() override { return platform_.ApiLevel(); }
  std::string AppVersion() override { return platform_.AppVersion(); }
  std::string DataFolder() override { return platform_.DataFolder(); }
  std::string GetClipboard() override;
  void SetClipboard(const std::string& text) override;
  void OpenURL(const std::string& url) override;

 private:
  DeviceInfo& platform_;
};

class Shell {
 public:
  // Starts SDL video and opens the window; null with the reason when either fails. Audio that
  // does not open leaves the app on the recording output.
  static std::unique_ptr<Shell> Open(Engine& engine, DeviceInfo& platformDevice, const ShellOptions& options,
                                     std::string* why);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Handles the events waiting; false once the window has been closed.
  bool PumpEvents();
  bool closed() const { return closed_; }
  // Records the engine's scene and shows it (and writes a screenshot that was asked for). A frame
  // whose recording has the fingerprint of the one on screen (draw_list.h) is not drawn again,
  // unless the window was exposed or resized, or a second has passed since the last drawing.
  // Returns whether it drew.
  bool Render();
  // Blocks until a window event arrives or `maxSeconds` pass; true when an event is waiting.
  bool WaitForEvent(double maxSeconds);
  // Frames shown on the window (SaveScreenshot's included).
  uint64_t framesDrawn() const { return framesDrawn_; }
  // Draws a frame and writes it as a PNG, the reference screen without the bars.
  bool SaveScreenshot(const std::string& path, std::string* why);

  DeviceInfo& device() { return device_; }
  InputRouter& router() { return router_; }
  bool audioOpen() const { return audio_ != nullptr; }
  bool landscape() const { return landscape_; }
  // The viewport in window units (pointer coordinates).
  Viewport WindowViewport() const;
  SDL_Window* sdlWindow() const { return window_; }

 private:
  Shell(Engine& engine, DeviceInfo& platformDevice, const ShellOptions& options);
  void FollowOrientation();
  void HandleKey(int sdlKey, int mods, bool down, bool repeat);
  std::string NextScreenshotPath();
  Viewport OutputViewport() const;  // in the renderer's pixels
  // Draws the frame just recorded, writes it to `path` unless empty, and shows it.
  bool ShowRecorded(const Viewport& vp, const std::string& path, std::string* why);

  Engine& engine_;
  ShellOptions options_;
  ShellDevice device_;
  InputRouter router_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<WorldRenderer> world_;
  std::unique_ptr<SdlAudioOutput> audio_;
  bool closed_ = false;
  bool landscape_ = false;
  bool screenshotWanted_ = false;
  int screenshotCounter_ = 0;
  bool redraw_ = true;
  uint64_t lastFingerprint_ = 0;
  double lastDrawn_ = -1;
  uint64_t framesDrawn_ = 0;
};

}  // namespace kestrova::shell
