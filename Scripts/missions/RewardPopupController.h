// A single ad-reward popup (tickets and USDT), shown when its scene starts if the preference
// `ShowAdRewardPopupOnMainScene` is 1; the flag is then set back to 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/culture.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class RewardPopupController : public Component {
 public:
  // The controller created last.
  static inline Ref<RewardPopupController> Instance;

  Ref<GameObject> rewardPopupPanel;
  Ref<Text> rewardText;

  void Awake() override;
  void Start() override;

  void ShowReward(int32_t tickets, float usdt);
  void ClosePopup();

  // "{n} Tickets", then "\n{usdt:F4} USDT" when usdt > 0, in the given culture.
  static std::string RewardText(int32_t tickets, float usdt, const Culture& culture);
};

}  // namespace kestrova
