// The deposit-notice button: asks the backend to look for a transfer to the user's deposit
// address, shows what it found and locks the button for a cooldown (10 s, or as long as the server
// asks). The cooldown's end is stored and resumes when the screen opens again. After each answer
// the pending panel reloads. One notice is in flight and one countdown runs at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Scripts/session/KeptReply.h"
#include "Scripts/wallet/PendingTransactionDisplay.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class DepositNotifier : public Component {
 public:
  DepositNotifier();

  Ref<Button> depositButton;
  Ref<Text> statusText;

 private:
  Ref<Text> buttonText;

 public:
  Ref<kestrova::PendingTransactionDisplay> PendingTransactionDisplay;

 private:
  const std::string apiUrl;
  const int32_t defaultCooldown = 10;
  bool isCoolingDown = false;
  bool inFlight = false;
  bool disabledBySetting = false;
  bool started = false;
  std::string email;
  std::string lid;
  TaskHandle countdown_{};
  KeptReply reply_;

 public:
  static constexpr const char* kCooldownKey = "depositCooldownEndTime";
  // The longest wait the server can ask for that is honoured; a stored end further ahead than
  // this cannot come from this app (a clock set back) and is deleted when read.
  static constexpr int32_t kMaxCooldown = 3600;

  void Start() override;
  // Shown again after being hidden: the answer to a notice sent before is shown when it is in
  // (the server may have found the transfer), and a countdown stopped on the way is picked up
  // again from the stored end, so the button never stays locked.
  void OnEnable() override;

  void OnDepositButtonClick();
  void CheckCooldownOnStart();
  void StartCooldownAndSave(int32_t seconds);
  void SaveCooldownEndTime(int32_t seconds);
  // The cooldown of an answer that arrived at `arrivedSeconds`: stored, and what is left counted.
  void StartCooldownAndSave(int32_t seconds, int64_t arrivedSeconds);
  // The raw-text reading of a wait reply: the number after the first ':' following the member
  // name, up to the next '}'; 10 when it does not read.
  int32_t ExtractRetrySeconds(const std::string& json) const;

  enum class Outcome { Found, Wait, NotFound };
  struct Answer {
    Outcome outcome;
    int32_t seconds;
  };
  // A JSON object reply is read by its members (`status` "success"; a `retry_after_seconds`
  // member wherever it stands); only a body that is not JSON is tested for the text markers.
  Answer ReadAnswer(const std::string& body) const;

  bool coolingDown() const { return isCoolingDown; }
  // A countdown runs, a notice is in flight, or the setting turned the button off: whoever shows
  // the button leaves it non-interactable.
  bool locked() const { return isCoolingDown || inFlight || disabledBySetting; }

 private:
  Task SendDepositRequest();
  Task AwaitAnswer();
  void ApplyAnswer(const HttpResponse& reply, int64_t arrivedSeconds);
  void StartCountdown(int32_t seconds);
  Task StartCooldown(int32_t seconds);
  void SetInteractable(bool value);
};

}  // namespace kestrova
