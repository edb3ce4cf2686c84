#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

void BuildTicketScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Tickets");
  AddNavigationBar(e, canvas);
}

}  // namespace kestrova::scenes
