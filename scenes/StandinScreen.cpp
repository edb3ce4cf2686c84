/*
 * Builds the parts screens start from: a full-size canvas with a titled header, and a popup
 * created hidden under a given canvas, to which callers add their own content.
 */
#include "scenes/StandinScreen.h"

#include "scenes/SceneKit.h"

namespace kestrova::scenes {

using namespace scenekit;

GameObject* ScreenCanvas(Engine& e, const std::string& title) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
  GameObject* header = Panel(e, canvas, "Header", {0, 0, kWidth, 110}, palette::kPanel);
  Label(e, header, "Title", title, {20, 30, 500, 56}, 34, palette::kAccent, FontStyle::Bold);
  return canvas;
}

GameObject* SimplePopup(Engine& e, GameObject* canvas, const std::string& name, const std::string& title,
                        std::function<void()> onClose) {
  GameObject* popup = Panel(e, canvas, name, {20, 130, 500, 700}, palette::kPanel, false);
  Label(e, popup, "Title", title, {20, 20, 400, 50}, 30, palette::kAccent, FontStyle::Bold);
  // The button spans 430 to 486 in the 500 wide popup, starting 10 past the title's end at 420.
  MakeButton(e, popup, "CloseButton", "✕", {430, 16, 56, 56}, palette::kBackground)->onClick.Bind(std::move(onClose));
  return popup;
}

}  // namespace kestrova::scenes
