#include "Scripts/wallet/DepositNotifier.h"

#include <charconv>
#include <climits>

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/session/userDataScript.h"
#include "Scripts/wallet/WalletFormats.h"
#include "Scripts/wallet/WalletUIManager.h"
#include "platform/culture.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {
namespace {

template <class Int>
std::optional<Int> ReadInteger(const std::string& text) {
  std::string t = Trim(text);
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (begin != end && *begin == '+') ++begin;
  Int value{};
  auto r = std::from_chars(begin, end, value);
  if (t.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

int64_t UnixNow() { return engine().clock().UtcMicros() / 1000000; }

}  // namespace

DepositNotifier::DepositNotifier() : apiUrl(BackendUrl("notify_deposit.php")) {}

void DepositNotifier::Start() {
  email = Prefs().GetString("email", "");
  lid = Prefs().GetString("lid", "");
  if (depositButton) buttonText = depositButton->gameObject().GetComponentInChildren<Text>(true);
  SetText(buttonText, "DEPOSIT");
  if (depositButton) {
    Ref<DepositNotifier> self = this;
    depositButton->onClick.AddListener([self] {
      if (self) self->OnDepositButtonClick();
    });
  }
  CheckCooldownOnStart();
  started = true;
}

void DepositNotifier::OnEnable() {
  if (!started) return;
  if (inFlight) {
    StartCoroutine(AwaitAnswer());
    return;
  }
  if (!isCoolingDown) return;
  isCoolingDown = false;
  CheckCooldownOnStart();
  if (!isCoolingDown) StartCountdown(0);  // ended while hidden: the end of a countdown
}

void DepositNotifier::SetInteractable(bool value) {
  if (depositButton) depositButton->interactable = value;
}

void DepositNotifier::CheckCooldownOnStart() {
  if (!Prefs().HasKey(kCooldownKey)) return;
  auto end = ReadInteger<int64_t>(Prefs().GetString(kCooldownKey, ""));
  if (!end) {
    LogWarning("The stored deposit cooldown has an invalid format and is reset.");
    Prefs().DeleteKey(kCooldownKey);
    Prefs().Save();
    return;
  }
  const int64_t left = *end - UnixNow();
  if (left > kMaxCooldown) {
    LogWarning("The stored deposit cooldown lies further ahead than any cooldown and is reset.");
    Prefs().DeleteKey(kCooldownKey);
    Prefs().Save();
    return;
  }
  if (left >= 1) {
    SetInteractable(false);
    isCoolingDown = true;
    StartCountdown(static_cast<int32_t>(left));
  } else {
    Prefs().DeleteKey(kCooldownKey);
    Prefs().Save();
  }
}

void DepositNotifier::OnDepositButtonClick() {
  if (isCoolingDown || inFlight) return;
  if (Prefs().GetInt("deposit_enabled", 0) != 0) {
    if (NetworkReachable()) {
      StartCoroutine(SendDepositRequest());
    } else {
      LogWarning("No internet connection.");
      SetText(statusText, "No internet connection. Please check your network.");
    }
    return;
  }
  SetText(statusText, Prefs().GetString("deposit_disabled_message", kDefaultDepositDisabledMessage));
  disabledBySetting = true;
  SetInteractable(false);
}

Task DepositNotifier::SendDepositRequest() {
  if (email.empty() || lid.empty()) {
    SetText(statusText, "Missing email or lid.");
    LogError("Email veya LID boş.");
    co_return;
  }
  SetText(statusText, "Checking transfer...");
  inFlight = true;
  SetInteractable(false);
  Form form;
  form.Add("email", email).Add("lid", lid);
  reply_.Send(BackendPostForm(apiUrl, form));
  co_await AwaitAnswer();
}

Task DepositNotifier::AwaitAnswer() {
  co_await reply_.Arrival();
  if (!reply_.arrived()) co_return;
  auto [reply, arrivedMicros] = reply_.Take();
  ApplyAnswer(reply, arrivedMicros / 1000000);
}

void DepositNotifier::ApplyAnswer(const HttpResponse& reply, int64_t arrivedSeconds) {
  inFlight = false;
  if (!reply.success) {
    LogError("API error: " + reply.error);
    SetText(statusText, "Connection failed.");
    SetInteractable(!disabledBySetting);
    isCoolingDown = false;
    return;
  }
  LogInfo("API response: " + reply.body);
  SetInteractable(false);
  isCoolingDown = true;
  const Answer answer = ReadAnswer(reply.body);
  switch (answer.outcome) {
    case Outcome::Found: SetText(statusText, "Deposit successful!"); break;
    case Outcome::Wait: SetText(statusText, "Please wait before trying again."); break;
    case Outcome::NotFound: SetText(statusText, "No recent transfers found."); break;
  }
  StartCooldownAndSave(answer.seconds, arrivedSeconds);
  if (PendingTransactionDisplay) PendingTransactionDisplay->LoadPendingTransactions();
  // The server has taken the transfer in: the balance on screen follows the server's.
  if (answer.outcome == Outcome::Found)
    if (auto* profile = engine().FindObjectOfType<userDataScript>()) profile->RefreshUserData();
}

DepositNotifier::Answer DepositNotifier::ReadAnswer(const std::string& body) const {
  if (auto obj = ParseJsonObject(body)) {
    if (const Json* status = JsonMember(*obj, "status"); status && status->is_string() && *status == "success")
      return {Outcome::Found, defaultCooldown};
    if (const Json* retry = JsonMember(*obj, "retry_after_seconds")) {
      int32_t seconds = defaultCooldown;
      if (retry->is_number_integer()) {
        const int64_t v = retry->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(retry->get<uint64_t>(), INT32_MAX))
                                                      : retry->get<int64_t>();
        seconds = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
      }
      return {Outcome::Wait, seconds};
    }
    return {Outcome::NotFound, defaultCooldown};
  }
  if (body.find("success") != std::string::npos) return {Outcome::Found, defaultCooldown};
  if (body.find("retry_after_seconds") != std::string::npos) return {Outcome::Wait, ExtractRetrySeconds(body)};
  return {Outcome::NotFound, defaultCooldown};
}

int32_t DepositNotifier::ExtractRetrySeconds(const std::string& json) const {
  const size_t at = json.find("retry_after_seconds");
  if (at == std::string::npos) return defaultCooldown;
  const size_t colon = json.find(':', at);
  const size_t start = colon == std::string::npos ? 0 : colon + 1;
  size_t end = json.find('}', start);
  if (end == std::string::npos) end = json.size();
  return ReadInteger<int32_t>(json.substr(start, end - start)).value_or(defaultCooldown);
}

void DepositNotifier::StartCooldownAndSave(int32_t seconds) { StartCooldownAndSave(seconds, UnixNow()); }

void DepositNotifier::StartCooldownAndSave(int32_t seconds, int64_t arrivedSeconds) {
  seconds = std::min(seconds, kMaxCooldown);
  SetInteractable(false);
  isCoolingDown = true;
  const int64_t end = arrivedSeconds + seconds;
  Prefs().SetString(kCooldownKey, std::to_string(end));
  Prefs().Save();
  StartCountdown(static_cast<int32_t>(std::clamp<int64_t>(end - UnixNow(), INT32_MIN, kMaxCooldown)));
}

void DepositNotifier::SaveCooldownEndTime(int32_t seconds) {
  Prefs().SetString(kCooldownKey, std::to_string(UnixNow() + std::min(seconds, kMaxCooldown)));
  Prefs().Save();
}

void DepositNotifier::StartCountdown(int32_t seconds) {
  // A new countdown replaces the one running.
  if (countdown_.id != 0) StopCoroutine(countdown_);
  countdown_ = StartCoroutine(StartCooldown(seconds));
}

Task DepositNotifier::StartCooldown(int32_t seconds) {
  while (seconds > 0) {
    SetText(buttonText, wallet::WaitCaption(seconds));
    co_await WaitForSeconds{1};
    --seconds;
  }
  SetText(buttonText, "Deposit");
  SetInteractable(true);
  isCoolingDown = false;
  SetText(statusText, "You can try again.");
  Prefs().DeleteKey(kCooldownKey);
  Prefs().Save();
}

}  // namespace kestrova
