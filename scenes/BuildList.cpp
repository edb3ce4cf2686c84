/*
 * Maps each scene name to the function that builds it, so a scene can be loaded by name.
 */
#include "scenes/Scenes.h"

namespace kestrova::scenes {

void RegisterScenes(Engine& e) {
  e.RegisterScene(kBootScene, BuildBootScene);
  e.RegisterScene("infoScene", BuildInfoScene);
  e.RegisterScene("loginScene", BuildLoginScene);
  // Both spellings lead to the same builder, as do the two profile names; registerScene likewise
  // shares the login builder.
  e.RegisterScene("MainScene", BuildMainScene);
  e.RegisterScene("mainScene", BuildMainScene);
  e.RegisterScene("registerScene", BuildLoginScene);
  e.RegisterScene("ticketScene", BuildTicketScene);
  e.RegisterScene("wallletScene", BuildWalletScene);
  e.RegisterScene("profileScene", BuildProfileScene);
  e.RegisterScene("ProfileScene", BuildProfileScene);
  e.RegisterScene("winnerScene", BuildWinnerScene);
  e.RegisterScene("missionScene", BuildMissionScene);
  e.RegisterScene("FlappyGameMainMenu", BuildFlappyGameMainMenu);
  e.RegisterScene("FlappyGame", BuildFlappyGame);
}

}  // namespace kestrova::scenes
