/*
 * Applies the cached settings to the buttons and texts once, in Start; a later change does not
 * reach them from here. A missing setting counts as 0, which disables the feature.
 */
#include "Scripts/wallet/WalletUIManager.h"

#include "Scripts/session/WidgetHelpers.h"
#include "platform/services.h"

namespace kestrova {

void WalletUIManager::Start() {
  const int deposit = Prefs().GetInt("deposit_enabled", 0);
  const int withdraw = Prefs().GetInt("withdraw_enabled", 0);
  const std::string depositMessage = Prefs().GetString("deposit_disabled_message", kDefaultDepositDisabledMessage);
  const std::string withdrawMessage =
      Prefs().GetString("withdraw_disabled_message", kDefaultWithdrawDisabledMessage);
  if (depositButton) depositButton->interactable = deposit == 1;
  // Only 0 shows the message, while only 1 enables the button.
  if (deposit == 0) SetText(depositText, depositMessage);
  if (withdrawButton) withdrawButton->interactable = withdraw == 1;
  if (withdraw == 0) SetText(withdrawText, withdrawMessage);
}

}  // namespace kestrova
