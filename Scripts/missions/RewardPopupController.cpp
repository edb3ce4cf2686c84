/*
 * Awake makes the newest controller reachable through Instance, and Start passes a reward left in
 * the preferences to ShowReward. The flag drops to 0 before the popup opens, so a later start that
 * reads 0 shows nothing. ShowReward touches no preferences and needs only the two amounts.
 */
#include "Scripts/missions/RewardPopupController.h"

#include "Scripts/session/WidgetHelpers.h"
#include "platform/services.h"

namespace kestrova {

void RewardPopupController::Awake() { Instance = this; }

void RewardPopupController::Start() {
  if (Prefs().GetInt("ShowAdRewardPopupOnMainScene", 0) != 1) return;
  // Not saved here: the flag is written through at once anyway.
  Prefs().SetInt("ShowAdRewardPopupOnMainScene", 0);
  const int tickets = Prefs().GetInt("RewardedTickets", 0);
  const float usdt = Prefs().GetFloat("RewardedUSDT", 0);
  ShowReward(tickets, usdt);
}

std::string RewardPopupController::RewardText(int32_t tickets, float usdt, const Culture& culture) {
  std::string text = std::to_string(tickets) + " Tickets";
  if (usdt > 0) text += "\n" + FormatFixed(usdt, 4, culture) + " USDT";
  return text;
}

void RewardPopupController::ShowReward(int32_t tickets, float usdt) {
  SetText(rewardText, RewardText(tickets, usdt, DeviceCulture()));
  SetShown(rewardPopupPanel, true);
}

void RewardPopupController::ClosePopup() { SetShown(rewardPopupPanel, false); }

}  // namespace kestrova
