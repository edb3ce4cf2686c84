// The boot controller: connectivity, the version check, the auto-login log, the server settings
// cache, maintenance, and then the routing (onboarding, or the ban check and the home scene).
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class SettingsManager : public Component {
 public:
  SettingsManager();

  float delayInSeconds = 3;

  bool IsDepositEnabled() const { return isDepositEnabled_; }
  bool IsWithdrawEnabled() const { return isWithdrawEnabled_; }
  bool IsMaintenanceMode() const { return isMaintenanceMode_; }
  const std::string& DepositDisabledMessage() const { return depositDisabledMessage_; }
  const std::string& WithdrawDisabledMessage() const { return withdrawDisabledMessage_; }
  const std::string& MaintenanceMessage() const { return maintenanceMessage_; }

  Ref<GameObject> maintenancePanel;
  Ref<GameObject> errorPanel;
  Ref<GameObject> bannedPanel;
  Ref<GameObject> updatePanel;
  Ref<Text> maintenanceText;
  // The boot screen's status line ("Loading…"): a failed settings fetch says so there too.
  Ref<Text> statusText;

  void Start() override;

  Task UpdateSettingsAndCache();

  // Click handlers bound in the scene.
  void OnOpenWebsiteButtonClicked();
  void OnOpenWebsiteButtonClicked2();
  void SetVersionText(Text* versionLabel);
  void deletePrefs();

 private:
  Task CheckAppVersion();
  void ProceedAfterUpdateCheck();
  Task SendAutoLoginLog(std::string email, std::string lid);
  void LoadNextScene();
  Task CheckIfBanned(std::string email, std::string lid);

  bool isDepositEnabled_ = false;
  bool isWithdrawEnabled_ = false;
  bool isMaintenanceMode_ = false;
  std::string depositDisabledMessage_ = "Deposits are temporarily disabled.";
  std::string withdrawDisabledMessage_ = "Withdrawals are currently unavailable.";
  std::string maintenanceMessage_ = "We are currently undergoing maintenance. Please check back later.";

  const std::string isBannedUrl;
  const std::string apiUrl;
  const std::string autoLoginUrl;
};

}  // namespace kestrova
