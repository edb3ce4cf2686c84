/*
 * Sends a mission claim and acts on the answer in separate stages: ClaimMission posts the form and
 * records it in sent_, AwaitClaim collects the reply, and FinishClaim shows the failure or
 * triggers the refreshes. The record outlives the coroutine, because hiding the object stops its
 * tasks; OnEnable then starts a new waiter for each claim still listed.
 */
#include "Scripts/missions/ClaimManager.h"

#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/missions/UserMissionLoader.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/session/userDataScript.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

// A form POST with the application key this component was made with.
HttpRequest KeyedPost(const std::string& url, const Form& form, const std::string& key) {
  std::vector<std::pair<std::string, std::string>> headers;
  headers.emplace_back(kAuthKeyHeader, key);
  return PostForm(url, form, std::move(headers));
}

}  // namespace

ClaimManager::ClaimManager() : claimUrl(BackendUrl("claim_ad.php")), secretKey(Settings().app_key) {}

std::string ClaimManager::RewardText(int32_t ticket, float usdt) {
  // With 3 tickets and 0.5 USDT this gives "3 tickets", a line break and "0.5000 USDT"; the
  // invariant culture keeps the decimal point a dot.
  std::string text = ticket > 0 ? std::to_string(ticket) + " tickets\n" : std::string();
  if (usdt > 0) text += FormatFixed(usdt, 4, Culture::Invariant()) + " USDT";
  return text;
}

void ClaimManager::OnClaimButtonClicked(int32_t missionId, int32_t isBonus, Ref<Button> claimBtn) {
  // Disabled before the ad gate, so a second tap during the ad cannot send the claim again.
  if (claimBtn) claimBtn->interactable = false;
  if (InterstitialAdManager::Instance) {
    Ref<ClaimManager> self = this;
    InterstitialAdManager::Instance->ShowAd([self, missionId, isBonus] {
      if (self) self->StartCoroutine(self->ClaimMission(missionId, isBonus));
    });
  } else {
    LogWarning("InterstitialAdManager bulunamadı.");
    StartCoroutine(ClaimMission(missionId, isBonus));
  }
}

void ClaimManager::ShowClaimState(const std::string& text) {
  SetText(claimStatusText, text);
  if (claimStatusText) claimStatusText->gameObject().SetActive(!text.empty());
}

Task ClaimManager::ClaimMission(int32_t missionId, int32_t isBonus) {
  const std::string lid = Prefs().GetString("lid", "");
  const std::string email = Prefs().GetString("email", "");
  if (lid.empty() || email.empty()) {
    LogWarning("ClaimManager: lid/email boş, claim yapılmadı.");
    ShowClaimState(kFailedText);
    co_return;
  }
  Form form;
  form.Add("lid", lid).Add("email", email).Add("mission_id", missionId);
  auto claim = std::make_shared<SentClaim>();
  claim->isBonus = isBonus;
  claim->reply.Send(KeyedPost(claimUrl, form, secretKey));
  // Listed before the wait begins; otherwise a claim interrupted by hiding would be lost to
  // OnEnable.
  sent_.push_back(claim);
  co_await AwaitClaim(claim);
}

// Loops over a copy, since AwaitClaim erases from sent_ and would invalidate the iteration if a
// reply were already there.
void ClaimManager::OnEnable() {
  // The tasks that waited for these stopped with the hidden object.
  for (const auto& claim : std::vector(sent_)) StartCoroutine(AwaitClaim(claim));
}

Task ClaimManager::AwaitClaim(std::shared_ptr<SentClaim> claim) {
  co_await claim->reply.Arrival();
  if (!claim->reply.arrived()) co_return;  // finished by another waiter
  // No suspension lies between the arrival check, the take and the erase, so one waiter alone
  // finishes the claim.
  HttpResponse reply = claim->reply.Take().first;
  std::erase(sent_, claim);
  FinishClaim(claim->isBonus, reply);
}

void ClaimManager::FinishClaim(int32_t isBonus, const HttpResponse& reply) {
  if (!reply.success) {
    LogError("ClaimManager Error: " + reply.error);
    ShowClaimState(kFailedText);
    return;
  }
  if (!ParseJson(reply.body)) {
    ShowClaimState(kFailedText);
    return;
  }
  auto response = ReadRecord<ClaimResponse>(reply.body);
  // A successful request is not enough: the body must also parse and carry the status "success". A
  // refusal shows the server's message if it sent one, else the fixed text.
  if (!response || response->status != "success") {
    LogWarning("Claim başarısız: " + reply.body);
    ShowClaimState(response && !response->message.empty() ? response->message : kFailedText);
    return;
  }
  // Empty text hides the label that an earlier failure may have left.
  ShowClaimState("");
  LogInfo("Claim başarılı: " + RewardText(response->ticket, response->usdt));
  if (userDataScript) userDataScript->RefreshUserData();
  // The bonus mission does not count toward itself; only ordinary claims report bonus_daily.
  if (isBonus != 0) {
    LogInfo("Bonus görev claim edildi, işlem tamamlandı.");
  } else if (MissionReporter::Instance) {
    StartCoroutine(MissionReporter::Instance->ReportAction("bonus_daily", "Complete 3 Daily Missions", 1));
  }
  if (UserMissionLoader* loader = engine().FindObjectOfType<UserMissionLoader>()) loader->UpdateMissions();
}

}  // namespace kestrova
