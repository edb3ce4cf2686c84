#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

void BuildLoginScene(Engine& e) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
  Label(e, canvas, "Title", "Sign in", {0, 200, kWidth, 80}, 36, palette::kAccent, FontStyle::Bold);
}

}  // namespace kestrova::scenes
