// The wallet screen's gates: the deposit and withdraw buttons work only when the server settings
// cached at boot enable them; a disabled feature shows the server's text beside its button.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

inline constexpr const char* kDefaultDepositDisabledMessage = "Deposits are temporarily disabled.";
inline constexpr const char* kDefaultWithdrawDisabledMessage = "Withdrawals are currently unavailable.";

class WalletUIManager : public Component {
 public:
  Ref<Button> depositButton;
  Ref<Text> depositText;
  Ref<Button> withdrawButton;
  Ref<Text> withdrawText;

  void Start() override;
};

}  // namespace kestrova
