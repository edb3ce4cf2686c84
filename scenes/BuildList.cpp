#include "scenes/Scenes.h"

namespace kestrova::scenes {

void RegisterScenes(Engine& e) {
  e.RegisterScene(kBootScene, BuildBootScene);
  e.RegisterScene("infoScene", BuildInfoScene);
  e.RegisterScene("loginScene", BuildLoginScene);
  e.RegisterScene("MainScene", BuildMainScene);
}

}  // namespace kestrova::scenes
