/*
 * Carries a withdrawal from the button press to the end of its lock. A press is checked and sent,
 * AwaitReply waits for the answer, ApplyReply shows it, and LockAndSave stores the lock's end and
 * starts the countdown. isCoolingDown covers both the request in flight and the countdown, which
 * is what stops a second press. Start and OnEnable pick the lock up again from the stored end.
 */
#include "Scripts/wallet/WithdrawRequest.h"

#include <algorithm>
#include <charconv>

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/session/userDataScript.h"
#include "Scripts/wallet/WalletFormats.h"
#include "Scripts/wallet/WalletUIManager.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {
namespace {

int64_t UnixSeconds() { return engine().clock().UtcMicros() / 1000000; }

}  // namespace

WithdrawRequest::WithdrawRequest() : apiUrl(BackendUrl("request_withdraw.php")) {}

double WithdrawRequest::GetUnixTimestamp() { return static_cast<double>(Engine::Current().clock().UtcMicros()) / 1e6; }

void WithdrawRequest::SetInteractable(bool value) {
  if (withdrawButton) withdrawButton->interactable = value;
}

void WithdrawRequest::Start() {
  if (withdrawButton) {
    Ref<WithdrawRequest> self = this;
    withdrawButton->onClick.AddListener([self] {
      if (self) self->OnWithdrawButtonClick();
    });
  }
  for (const Ref<InputField>& field : {amountInput, walletInput}) {
    if (!field) continue;
    Ref<WithdrawRequest> self = this;
    field->onValueChanged.AddListener([self](const std::string&) {
      if (self) self->OnFormEdited();
    });
  }
  // Written before the cooldown resumes, so that a countdown caption is not overwritten.
  SetText(buttonText, "WITHDRAW");
  email = Prefs().GetString("email", "");
  lid = Prefs().GetString("lid", "");
  ResumeStoredCooldown();
  // Set last: OnEnable does nothing until then, so the two cannot both resume the same cooldown on
  // first opening.
  started = true;
}

bool WithdrawRequest::ResumeStoredCooldown() {
  if (!Prefs().HasKey(cooldownKey)) return false;
  // Whole Unix seconds in invariant digits. What is left is held to 0..60 s, so a clock set back
  // (or a damaged value) can never lock the button for longer than one cooldown.
  const std::string stored = Trim(Prefs().GetString(cooldownKey, ""));
  int64_t end = 0;
  auto r = std::from_chars(stored.data(), stored.data() + stored.size(), end);
  // The digits must fill the whole text; a number with anything after it is treated as damaged.
  if (stored.empty() || r.ec != std::errc() || r.ptr != stored.data() + stored.size()) {
    LogWarning("The stored withdrawal cooldown has an invalid format and is reset.");
    Prefs().DeleteKey(cooldownKey);
    Prefs().Save();
    return false;
  }
  // With a stored end of 1000, a clock at 970 leaves 30, one at 1010 leaves 0, and one at 500 is
  // held to 60.
  const int64_t left = std::clamp<int64_t>(end - UnixSeconds(), 0, defaultCooldown);
  if (left <= 0) return false;
  StartCoroutine(StartCooldown(left));
  return true;
}

void WithdrawRequest::OnFormEdited() {
  // While a request is in flight the line tells of that request.
  if (!reply_.pending()) SetText(statusText, "");
}

void WithdrawRequest::OnEnable() {
  if (!started || !isCoolingDown) return;
  if (reply_.pending()) {
    // Sent before the popup was closed: the server may have taken the withdrawal already. Opening
    // the popup cleared its line; while the answer is still out, the line says so again.
    if (!reply_.arrived()) SetText(statusText, "Processing...");
    // isCoolingDown stays set, so the button remains locked until this wait has applied the reply.
    StartCoroutine(AwaitReply());
    return;
  }
  // The countdown stopped with the hidden object.
  isCoolingDown = false;
  if (!ResumeStoredCooldown()) {
    // A damaged value was already removed by ResumeStoredCooldown; a key still here holds an end
    // that has passed.
    if (Prefs().HasKey(cooldownKey)) {
      Prefs().DeleteKey(cooldownKey);
      Prefs().Save();
    }
    ResetCooldown();
  }
}

void WithdrawRequest::OnWithdrawButtonClick() {
  if (isCoolingDown) return;
  // Read again at each press, so a setting changed since the screen opened counts.
  if (Prefs().GetInt("withdraw_enabled", 0) != 1) {
    SetText(statusText, Prefs().GetString("withdraw_disabled_message", kDefaultWithdrawDisabledMessage));
    SetInteractable(false);
    return;
  }
  // A missing input field reads as empty text and is refused like one.
  auto cents = wallet::ParseWithdrawAmount(amountInput ? amountInput->text() : "", DeviceCulture());
  if (!cents) {
    SetText(statusText, "Enter a valid amount.");
    return;
  }
  auto address = wallet::CleanWalletAddress(walletInput ? walletInput->text() : "", kMinAddressLength);
  if (!address) {
    SetText(statusText, "Enter a valid wallet address.");
    return;
  }
  // Checked before anything is locked or stored, so the user can press again as soon as the
  // network is back.
  if (!NetworkReachable()) {
    LogWarning("No internet connection.");
    SetText(statusText, "No internet connection. Please check your network.");
    return;
  }
  SendWithdrawRequest(*cents, *address);
}

void WithdrawRequest::SendWithdrawRequest(int64_t amountCents, std::string walletAddress) {
  // Both come from the preferences read in Start. Returning before the lock leaves the button
  // usable.
  if (email.empty() || lid.empty()) {
    SetText(statusText, "User info missing.");
    return;
  }
  SetInteractable(false);
  // Set before sending, so another press returns at the top of OnWithdrawButtonClick.
  isCoolingDown = true;
  SetText(statusText, "Processing...");
  Form form;
  form.Add("email", email).Add("lid", lid).Add("amount", wallet::CentsText(amountCents)).Add("wallet", walletAddress);
  reply_.Send(BackendPostForm(apiUrl, form));
  StartCoroutine(AwaitReply());
}

Task WithdrawRequest::AwaitReply() {
  co_await reply_.Arrival();
  // The wait can end without a reply; there is then nothing to take.
  if (!reply_.arrived()) co_return;
  auto [reply, arrivedMicros] = reply_.Take();
  // The lock runs from the arrival, not from now: a reply that came 40 s ago while the popup was
  // hidden leaves 20 s.
  ApplyReply(reply, arrivedMicros / 1000000);
}

void WithdrawRequest::ApplyReply(const HttpResponse& reply, int64_t arrivedSeconds) {
  if (!reply.success) {
    LogError("Network error: " + reply.error);
    SetText(statusText, "Connection error: " + reply.error);
    // A failed request locks too, since a transport error does not prove that the server never
    // received the form.
    LockAndSave(arrivedSeconds);
    return;
  }
  LogInfo("Response: " + reply.body);
  auto response = ReadRecord<WithdrawResponse>(reply.body);
  if (response && !response->message.empty()) SetText(statusText, response->message);
  // Locks whatever the status says, so a refused withdrawal also waits out the cooldown.
  LockAndSave(arrivedSeconds);
  if (PendingTransactionDisplay) PendingTransactionDisplay->LoadPendingTransactions();
  // An accepted withdrawal holds the amount: the balance on screen follows the server's.
  if (response && response->status == "success")
    if (auto* profile = engine().FindObjectOfType<userDataScript>()) profile->RefreshUserData();
}

void WithdrawRequest::LockAndSave(int64_t fromSeconds) {
  const int64_t end = fromSeconds + defaultCooldown;
  Prefs().SetString(cooldownKey, std::to_string(end));
  // Saved before the countdown starts, so the lock outlives closing the app.
  Prefs().Save();
  StartCoroutine(StartCooldown(std::clamp<int64_t>(end - UnixSeconds(), 0, defaultCooldown)));
}

Task WithdrawRequest::StartCooldown(int64_t seconds) {
  isCoolingDown = true;
  SetInteractable(false);
  // With 0 seconds left the loop is skipped and the button is released at once.
  while (seconds > 0) {
    SetText(buttonText, wallet::WaitCaption(seconds));
    co_await WaitForSeconds{1};
    --seconds;
  }
  Prefs().DeleteKey(cooldownKey);
  Prefs().Save();
  ResetCooldown();
}

// Ends the lock on screen and in memory only; callers here delete the stored end first, or it
// could be resumed later.
void WithdrawRequest::ResetCooldown() {
  SetText(buttonText, "Withdraw");
  SetInteractable(true);
  isCoolingDown = false;
}

}  // namespace kestrova
