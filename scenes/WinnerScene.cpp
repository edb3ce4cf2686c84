#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

void BuildWinnerScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Winners");
  AddNavigationBar(e, canvas);
}

}  // namespace kestrova::scenes
