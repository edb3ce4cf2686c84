// The mini-game's two scenes, until the game itself is built: the menu starts the play scene or
// goes home, and the play scene goes back to the scene the game was launched from.
#include "platform/services.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

void BuildFlappyGameMainMenu(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Flappy");
  MakeButton(e, canvas, "PlayButton", "Play", {170, 400, 200, 64}, palette::kAccent)->onClick.Bind([&e] {
    e.LoadSceneAsync("FlappyGame");
  });
  MakeButton(e, canvas, "ExitButton", "Exit", {170, 490, 200, 64})->onClick.Bind([&e] { e.LoadSceneAsync("mainScene"); });
  AddSoundMusicButtons(e, canvas, {120, 600, 300, 56});
}

void BuildFlappyGame(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Flappy");
  MakeButton(e, canvas, "MenuButton", "Back", {170, 490, 200, 64})->onClick.Bind([&e] {
    e.set_timeScale(1);
    e.LoadScene(Prefs().GetInt("PreviousSceneIndex", 0));
  });
}

}  // namespace kestrova::scenes
