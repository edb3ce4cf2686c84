// The won-tickets popup of the app's screens: a dimmed backdrop, a card with the message and an
// OK button, hidden until the mini-game has tickets to announce.
#include "Scripts/miniGame1/TicketPopup.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

void AddTicketPopup(Engine& e, GameObject* canvas) {
  GameObject* panel = Panel(e, canvas, "TicketPopup", {0, 0, kWidth, kHeight}, Color::Rgb(0, 0, 0, 170), false);
  GameObject* card = Panel(e, panel, "Card", {40, 330, 460, 300}, palette::kPanel);
  Label(e, card, "Title", "Mini-game", {20, 20, 420, 44}, 30, palette::kAccent, FontStyle::Bold);
  Text* message = Label(e, card, "MessageText", "", {30, 80, 400, 110}, 26, palette::kText);
  Button* ok = MakeButton(e, card, "OkButton", "OK", {130, 210, 200, 64}, palette::kButton);
  auto* popup = Node(e, canvas, "TicketPopupController", {})->AddComponent<TicketPopup>();
  popup->popupPanel = panel;
  popup->messageText = message;
  ok->onClick.Bind([popup = Ref<TicketPopup>(popup)] {
    if (popup) popup->HideMessage();
  });
}

}  // namespace kestrova::scenes
