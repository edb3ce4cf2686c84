/*
 * Opens the SDL window, turns its events into reference-screen input for the router, and puts the
 * recorded scene on screen. A caller gets a shell from Open, then alternates PumpEvents and
 * Render, with WaitForEvent to idle between them. Pointer positions pass through the window-unit
 * viewport while drawing uses the renderer's pixel viewport, and both depend on the orientation
 * that FollowOrientation keeps. Render records each time it is called but replays and presents
 * just when something changed, comparing fingerprints and the time of the last drawing. Teardown
 * runs against the order of creation, because textures depend on the renderer and the audio output
 * is registered globally.
 */
#include "platform/shell/window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/audio.h"
#include "platform/linux/private_files.h"
#include "platform/log.h"
#include "platform/shell/mixer.h"
#include "platform/shell/screenshot.h"

namespace kestrova::shell {

namespace {

// A variable that is set but empty counts as not announced.
bool Announced(const char* var) {
  const char* v = std::getenv(var);
  return v && *v;
}

std::optional<Key> KeyOf(int sdlKey) {
  switch (sdlKey) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return std::nullopt;
  }
}

// Rounds both edges and subtracts, instead of rounding the width by itself, so the rectangle ends
// on the pixel nearest its true edge. With x 10.4 and width 20.3 the edges round to 10 and 31,
// giving 21 pixels, where the width alone would round to 20.
SDL_Rect AreaPixels(const Viewport& vp) {
  UiRect a = vp.Area();
  int x = static_cast<int>(std::lround(a.x)), y = static_cast<int>(std::lround(a.y));
  return {x, y, static_cast<int>(std::lround(a.x + a.w)) - x, static_cast<int>(std::lround(a.y + a.h)) - y};
}

}  // namespace

bool DisplayAnnounced() { return Announced("DISPLAY") || Announced("WAYLAND_DISPLAY"); }

// SDL hands over a buffer that the caller must release with SDL_free, so the text is copied out
// first. A null result becomes an empty string.
std::string ShellDevice::GetClipboard() {
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

// The platform's device gets the text first, so it has its copy even when SDL refuses; that
// failure is logged, not returned.
void ShellDevice::SetClipboard(const std::string& text) {
  platform_.SetClipboard(text);
  if (SDL_SetClipboardText(text.c_str()) != 0) LogWarning(std::string("Clipboard: ") + SDL_GetError());
}

void ShellDevice::OpenURL(const std::string& url) {
  platform_.OpenURL(url);  // keeps the platform's record and log line
  if (SDL_OpenURL(url.c_str()) != 0) LogWarning("Cannot open " + url + " in the browser: " + SDL_GetError());
}

Shell::Shell(Engine& engine, DeviceInfo& platformDevice, const ShellOptions& options)
    : engine_(engine), options_(options), device_(platformDevice), router_(engine) {}

std::unique_ptr<Shell> Shell::Open(Engine& engine, DeviceInfo& platformDevice, const ShellOptions& options,
                                   std::string* why) {
  auto fail = [&](const std::string& reason) -> std::unique_ptr<Shell> {
    if (why) *why = reason;
    return nullptr;
  };
  // The app handles SIGINT and SIGTERM itself; a click on a window's edge must not be needed to
  // get through.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The first click on a window that is not focused still counts, as a tap would.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video: ") + SDL_GetError());
  if (TTF_Init() != 0) {
    std::string reason = std::string("no font engine: ") + TTF_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(reason);
  }
  // Up to here a failure must undo SDL by hand. From here on the shell's destructor does it: an
  // early return drops the half-built shell, and the destructor skips what is still null. The
  // reason string is built from SDL_GetError before that cleanup runs.
  std::unique_ptr<Shell> shell(new Shell(engine, platformDevice, options));

  // A positive option wins, then the environment variable, then the display. Text that atoi cannot
  // read gives 0 and so falls through to the display.
  int height = options.windowHeight;
  if (const char* env = std::getenv("KESTROVA_WINDOW_HEIGHT"); height <= 0 && env && *env) height = std::atoi(env);
  if (height <= 0) {
    // Nine tenths of the usable height, at least 320 and at most the reference height: 1000 usable
    // pixels give 900, 300 give 320, and 2000 give 960. Without usable bounds the reference height
    // stands.
    SDL_Rect usable{0, 0, 0, 0};
    height = static_cast<int>(kReferenceLong);
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0)
      height = std::min(height, std::max(320, usable.h * 9 / 10));
  }
  // The width follows from the portrait shape, so a height of 800 gives 450. Landscape swaps the
  // two afterwards, which means the configured height is then the window's long side, its width.
  int width = static_cast<int>(std::lround(height * kReferenceShort / kReferenceLong));
  shell->landscape_ = IsLandscape(engine.orientation());
  if (shell->landscape_) std::swap(width, height);
  shell->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!shell->window_) return fail(std::string("no window: ") + SDL_GetError());
  shell->renderer_ = SDL_CreateRenderer(shell->window_, -1, SDL_RENDERER_ACCELERATED);
  // A machine without accelerated drawing still gets a window through the software renderer.
  if (!shell->renderer_) shell->renderer_ = SDL_CreateRenderer(shell->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!shell->renderer_) return fail(std::string("no renderer: ") + SDL_GetError());
  shell->ui_ = std::make_unique<UiRenderer>(shell->renderer_, options.fontDir);
  shell->world_ = std::make_unique<WorldRenderer>(shell->renderer_);
  // The callback holds a plain pointer to the world renderer, which the shell owns; the destructor
  // therefore releases ui_ before world_.
  shell->ui_->underlay = [world = shell->world_.get()](const Engine& e, const Viewport& vp, DrawList& out) {
    world->Record(e, vp, out);
  };
  if (!shell->ui_->ok()) LogWarning("Shell: " + shell->ui_->error() + "; labels will not show");
  // SDL_TEXTINPUT events, which carry typed characters to the router, arrive only while text input
  // is on.
  SDL_StartTextInput();

  if (options.audio) {
    std::string audioWhy;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) shell->audio_ = SdlAudioOutput::Open(&audioWhy);
    else audioWhy = SDL_GetError();
    if (shell->audio_)
      SetAudioOutput(shell->audio_.get());
    else
      LogInfo("Shell: no audio device (" + audioWhy + "); sounds are recorded, not played");
  }
  return shell;
}

Shell::~Shell() {
  // The global output is cleared before the object goes, so that no sound is sent to a destroyed
  // device.
  if (audio_) {
    SetAudioOutput(nullptr);
    audio_.reset();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Both renderers go before SDL_DestroyRenderer, since the world renderer destroys its cached
  // textures in its own destructor.
  ui_.reset();
  world_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  TTF_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Uses the window's size, the units of SDL's mouse events. On a high-density display the
// renderer's output can be twice as large, so OutputViewport would map clicks to the wrong place.
Viewport Shell::WindowViewport() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return Viewport::Fit(landscape_, static_cast<float>(w), static_cast<float>(h));
}

// Empties the queue even after a quit event, so the events behind it are still handled. Pointer
// positions are converted with a viewport computed per event, which keeps them right after a
// resize in the same batch.
bool Shell::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        // Exposed, resized, shown again: what was on the window may be gone.
        redraw_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT)
          router_.PointerDown(WindowViewport().ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          router_.PointerUp(WindowViewport().ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEMOTION:
        router_.PointerMove(WindowViewport().ToReference(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEWHEEL: {
        // SDL counts away from the user as positive; the list moves on towards its end the other way.
        float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        // A flipped direction means the system has already reversed the sign, so it is turned back
        // before the common negation below.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        if (notches != 0)
          router_.Wheel(WindowViewport().ToReference(static_cast<float>(mx), static_cast<float>(my)), -notches);
        break;
      }
      case SDL_TEXTINPUT:
        router_.TextInput(e.text.text);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(e.key.keysym.sym, e.key.keysym.mod, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        break;
      default:
        break;
    }
  }
  return !closed_;
}

// Handles F12 first, then the Ctrl shortcuts, then the keys KeyOf knows. Other keys end here
// without effect, as their characters come through SDL_TEXTINPUT.
void Shell::HandleKey(int sdlKey, int mods, bool down, bool repeat) {
  if (down && sdlKey == SDLK_F12 && !repeat) {
    // Just a request: the next Render takes the picture, once a frame has been recorded. Holding
    // the key asks once, because repeats are left out.
    screenshotWanted_ = !options_.screenshotDir.empty();
    return;
  }
  // Ctrl together with Alt is excluded because AltGr can be reported that way while typing
  // ordinary characters. A Ctrl combination not listed, such as Ctrl+Left, goes on to the plain
  // key handling.
  if (down && (mods & KMOD_CTRL) && !(mods & KMOD_ALT)) {
    switch (sdlKey) {
      case SDLK_v:
        router_.Paste(device_.GetClipboard());
        return;
      case SDLK_a:
        router_.SelectAll();
        return;
      case SDLK_c:
        // With nothing to copy the clipboard keeps its contents.
        if (auto text = router_.Copy()) device_.SetClipboard(*text);
        return;
      case SDLK_x:
        if (auto text = router_.Cut()) device_.SetClipboard(*text);
        return;
      default:
        break;
    }
  }
  std::optional<Key> key = KeyOf(sdlKey);
  if (!key) return;
  if (down)
    router_.KeyDown(*key, repeat);
  else
    router_.KeyUp(*key);
}

// Must run before a viewport is computed, since the viewports read landscape_.
void Shell::FollowOrientation() {
  ScreenOrientation o = engine_.orientation();
  if (o == ScreenOrientation::AutoRotation) return;  // keeps the way it is turned now
  bool landscape = IsLandscape(o);
  if (landscape == landscape_) return;
  landscape_ = landscape;
  redraw_ = true;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Swaps the sides just when the window's shape contradicts the new orientation: 540 x 960
  // becomes 960 x 540, while a window the user has already made wide keeps its size.
  if ((landscape && h > w) || (!landscape && w > h)) SDL_SetWindowSize(window_, h, w);
}

// The counter is raised before use, so names start at screen-001.png, and files left by an earlier
// run are skipped. It keeps its value between calls, so the search does not restart.
std::string Shell::NextScreenshotPath() {
  std::error_code ec;
  MakePrivateDir(options_.screenshotDir);
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03d.png", ++screenshotCounter_);
    std::string path = options_.screenshotDir + "/" + name;
    if (!std::filesystem::exists(path, ec)) return path;
  }
}

Viewport Shell::OutputViewport() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return Viewport::Fit(landscape_, static_cast<float>(w), static_cast<float>(h));
}

// The pixels are read between Replay and SDL_RenderPresent, because the back buffer's contents are
// not defined after presenting. A failed read or write still shows and counts the frame.
bool Shell::ShowRecorded(const Viewport& vp, const std::string& path, std::string* why) {
  ui_->recorded().Replay(renderer_);
  bool ok = true;
  if (!path.empty()) {
    SDL_Rect area = AreaPixels(vp);
    Texture shot;
    ok = ReadPixels(renderer_, &area, shot, why) && WritePng(shot, path, why);
  }
  SDL_RenderPresent(renderer_);
  ++framesDrawn_;
  return ok;
}

// The null event leaves what arrived in the queue for PumpEvents. Waits are held between 0 and 10
// seconds: 0.25 waits 250 ms, and a negative value returns at once.
bool Shell::WaitForEvent(double maxSeconds) {
  int ms = static_cast<int>(std::clamp(maxSeconds, 0.0, 10.0) * 1000);
  return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

bool Shell::Render() {
  FollowOrientation();
  std::string path;
  if (screenshotWanted_) {
    // Cleared before the attempt, so a failed write is logged once and not retried every frame.
    screenshotWanted_ = false;
    path = NextScreenshotPath();
  }
  const double now = engine_.unscaledTime();
  const Viewport vp = OutputViewport();
  // Recording happens even when nothing will be drawn, as the fingerprint comes from it.
  ui_->Record(engine_, vp, router_.pressed());
  const uint64_t fingerprint = ui_->recorded().fingerprint();
  // A second at most between drawings, in case a texture's pixels were changed in place.
  const bool stale = lastDrawn_ < 0 || now - lastDrawn_ >= 1.0 || now < lastDrawn_;
  // A wanted screenshot forces a drawing of an unchanged scene. A clock that has stepped back
  // counts as stale too, or the window could wait long for its next refresh.
  if (path.empty() && !redraw_ && !stale && fingerprint == lastFingerprint_) return false;
  redraw_ = false;
  lastFingerprint_ = fingerprint;
  lastDrawn_ = now;
  std::string why;
  if (!ShowRecorded(vp, path, &why))
    LogWarning("Shell: screenshot " + path + " failed: " + why);
  else if (!path.empty())
    LogInfo("Shell: screenshot " + path);
  return true;
}

// Draws without the checks Render makes, then stores the fingerprint and time so that the next
// Render can skip an identical frame.
bool Shell::SaveScreenshot(const std::string& path, std::string* why) {
  FollowOrientation();
  const Viewport vp = OutputViewport();
  ui_->Record(engine_, vp, router_.pressed());
  lastFingerprint_ = ui_->recorded().fingerprint();
  lastDrawn_ = engine_.unscaledTime();
  return ShowRecorded(vp, path, why);
}

}  // namespace kestrova::shell
