/*
 * Reads the stored ticket count, hands it to a popup and clears it. The text appears when the ad
 * gate calls back, or at once when there is no InterstitialAdManager.
 */
#include "Scripts/miniGame1/TicketPopup.h"

#include <string>

#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/feedback/SoundManager.h"
#include "platform/services.h"

namespace kestrova {

void TicketPopup::Start() {
  const int n = Prefs().GetInt("FlappyReward", 0);
  if (n <= 0) return;
  // The popup found may be a different instance from this one.
  if (auto* first = engine().FindObjectOfType<TicketPopup>()) first->ShowMessage(n);
  // Consumed now, before the gate has run: the count is announced at most once.
  Prefs().DeleteKey("FlappyReward");
}

void TicketPopup::ShowMessage(int32_t tickets) {
  Ref<TicketPopup> self = this;
  // The count travels inside the callback, since Start deletes the stored key without waiting for
  // it.
  auto action = [self, tickets] {
    if (!self) return;
    if (self->messageText)
      self->messageText->text = "You won " + std::to_string(tickets) + " tickets in the Dorado Rivadi game!";
    if (self->popupPanel) self->popupPanel->SetActive(true);
    if (SoundManager::Instance) SoundManager::Instance->PlayPopupSound("warning");
  };
  if (InterstitialAdManager::Instance)
    InterstitialAdManager::Instance->ShowAd(action);
  else
    action();
}

void TicketPopup::HideMessage() {
  if (popupPanel) popupPanel->SetActive(false);
}

}  // namespace kestrova
