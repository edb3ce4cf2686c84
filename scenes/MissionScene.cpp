#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

void BuildMissionScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Daily missions");
  AddNavigationBar(e, canvas);
}

}  // namespace kestrova::scenes
