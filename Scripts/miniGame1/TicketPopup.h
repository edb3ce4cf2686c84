// The won-tickets popup: when its scene starts it announces, once, the tickets the mini-game has
// won since the last announcement (`FlappyReward`), after the interstitial gate.
#pragma once

#include <cstdint>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class TicketPopup : public Component {
 public:
  Ref<GameObject> popupPanel;
  Ref<Text> messageText;

  void Start() override;
  void ShowMessage(int32_t tickets);
  void HideMessage();
};

}  // namespace kestrova
