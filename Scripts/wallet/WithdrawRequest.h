// The withdraw popup's form: checks the amount and the destination, sends one withdrawal request,
// shows the server's answer and locks the button for 60 s with a countdown on its caption. The
// lock's end is stored (whole Unix seconds) and resumes when the screen opens again.
#pragma once

#include <cstdint>
#include <string>

#include "Scripts/session/KeptReply.h"
#include "Scripts/wallet/PendingTransactionDisplay.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class WithdrawRequest : public Component {
 public:
  struct WithdrawResponse {
    std::string status;
    std::string message;

    static void ReadFrom(const Json& j, WithdrawResponse& r) {
      ReadField(j, "status", r.status);
      ReadField(j, "message", r.message);
    }
  };

  // Addresses shorter than this are refused before anything is sent.
  static constexpr size_t kMinAddressLength = 20;

  WithdrawRequest();

  Ref<InputField> amountInput;
  Ref<InputField> walletInput;
  Ref<Button> withdrawButton;
  Ref<Text> statusText;
  Ref<Text> buttonText;

 private:
  bool isCoolingDown = false;
  const int32_t defaultCooldown = 60;
  const std::string apiUrl;
  const std::string cooldownKey = "withdraw_cooldown_end_time";

 public:
  Ref<kestrova::PendingTransactionDisplay> PendingTransactionDisplay;

 private:
  std::string email;
  std::string lid;

 public:
  void Start() override;
  // Shown again after being hidden: a reply that came (or comes) while hidden is shown and locks
  // from when it arrived; a countdown stopped on the way resumes from the stored end, so the
  // button never stays locked.
  void OnEnable() override;

  void OnWithdrawButtonClick();
  void ResetCooldown();
  static double GetUnixTimestamp();
  bool coolingDown() const { return isCoolingDown; }

 private:
  // `amountCents` is the exact amount typed; `walletAddress` the trimmed destination.
  void SendWithdrawRequest(int64_t amountCents, std::string walletAddress);
  Task AwaitReply();
  void ApplyReply(const HttpResponse& reply, int64_t arrivedSeconds);
  Task StartCooldown(int64_t seconds);
  // Stores the end of a lock that began at `fromSeconds` and counts down what is left of it.
  void LockAndSave(int64_t fromSeconds);
  // An edit of the amount or the address: the status line spoke of what was typed before.
  void OnFormEdited();
  void SetInteractable(bool value);
  // Starts the countdown from the stored end (held to 0..60 s); false when none is due.
  bool ResumeStoredCooldown();

  bool started = false;
  KeptReply reply_;
};

}  // namespace kestrova
