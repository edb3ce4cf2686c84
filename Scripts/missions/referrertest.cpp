/*
 * Asks the install referrer service for its text and stores the referral code found in it. Start
 * skips the query once ReferrerCheckedKey is 1, and OnAnswer sets that key only together with a
 * code. An error or an answer without a code therefore leads to a new query at the next start.
 */
#include "Scripts/missions/referrertest.h"

#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

// Splits at '&' and takes the first piece that begins with the key: "a=1&utm_source=AB12&b=2"
// gives "AB12". No such piece gives nullopt, while a key without a value gives an empty string.
std::optional<std::string> referrertest::GetRefCodeFromReferrer(const std::optional<std::string>& referrer) {
  if (!referrer) return std::nullopt;
  static const std::string kKey = "utm_source=";
  const std::string& text = *referrer;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('&', start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece.rfind(kKey, 0) == 0) {
      // Repeated keys go too: "utm_source=utm_source=X" gives "X".
      size_t at = 0;
      while ((at = piece.find(kKey, at)) != std::string::npos) piece.erase(at, kKey.size());
      return piece;
    }
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

void referrertest::Start() {
  if (Prefs().GetInt(ReferrerCheckedKey, 0) == 1) {
    LogInfo("Referrer zaten alınmış: " + Prefs().GetString(SavedRefCodeKey, "YOK"));
    return;
  }
  InstallReferrerClient* client = InstallReferrer();
  if (!client) {
    LogError("Referrer Error: install referrer service unavailable");
    return;
  }
  Ref<referrertest> self = this;
  client->GetInstallReferrer([self](const InstallReferrerAnswer& answer) {
    // An answer that comes after the scene has gone is dropped, as a task's reply would be.
    if (self) self->OnAnswer(answer);
  });
}

void referrertest::OnAnswer(const InstallReferrerAnswer& answer) {
  if (!answer.ok) {
    LogError("Referrer Error: " + answer.errorMessage);
    return;
  }
  LogInfo("Full Referrer: " + answer.referrer);
  auto code = GetRefCodeFromReferrer(answer.referrer);
  // An empty code counts as none, so nothing is stored.
  if (!code || code->empty()) {
    LogInfo("Referral code bulunamadı.");
    return;
  }
  LogInfo("Referral Code: " + *code);
  Prefs().SetString(SavedRefCodeKey, *code);
  Prefs().SetInt(ReferrerCheckedKey, 1);
  Prefs().Save();
}

}  // namespace kestrova
