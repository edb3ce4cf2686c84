/*
 * Drives joining a periodic raffle from popup to result. The join methods read a stored id and
 * open the panel; the stepper and the typed text both end in OnInputValueChanged, which settles
 * the one count that the confirmation text and the request then use. SendParticipation posts the
 * form, and OnJoinReply shows the result box, refreshes the profile and queues the sound and entry
 * counts through FinishResult. OpenRafflePopup has to come before a send, because it sets the
 * raffle id and the ticket limit that later steps check against.
 */
#include "Scripts/periodic/RaffleParticipationUI.h"

#include <algorithm>

#include "Scripts/feedback/SoundManager.h"
#include "Scripts/periodic/CombinedRaffleManager.h"
#include "Scripts/periodic/PeriodicRaffleCopy.h"
#include "Scripts/session/JoinRequest.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/session/userDataScript.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

using namespace periodic;

// Each listener holds a Ref to the component and tests it at click time, so a click that finds it
// empty does nothing. Buttons left unset are skipped.
void RaffleParticipationUI::Start() {
  Ref<RaffleParticipationUI> self = this;
  auto bind = [&](const Ref<Button>& button, void (RaffleParticipationUI::*fn)()) {
    if (button) button->onClick.AddListener([self, fn] {
        if (self) (self.get()->*fn)();
      });
  };
  bind(participateButton, &RaffleParticipationUI::OpenConfirmPopup);
  bind(confirmButton, &RaffleParticipationUI::SendParticipation);
  bind(resultButton, &RaffleParticipationUI::closeResultBox);
  bind(resultBoxCloseBtn, &RaffleParticipationUI::closeResultBox);
  bind(cancelButton, &RaffleParticipationUI::CloseConfirmPopup);
  if (ticketAmountInputField) {
    ticketAmountInputField->onValueChanged.AddListener([self](const std::string& v) {
      if (self) self->OnInputValueChanged(v);
    });
    // Settles the starting state: until a popup is opened availableTicketCount is 0, so a field
    // text such as "5" becomes 0, selectedTickets leaves its initial 1 and the participate button
    // is disabled.
    OnInputValueChanged(ticketAmountInputField->text());
  }
}

void RaffleParticipationUI::JoinDailyRaffle() { JoinStored("daily"); }
void RaffleParticipationUI::JoinWeeklyRaffle() { JoinStored("weekly"); }
void RaffleParticipationUI::JoinMonthlyRaffle() { JoinStored("monthly"); }

void RaffleParticipationUI::JoinStored(const char* type) {
  // The id is kept as text; when it is not a whole number within 32 bits the popup stays closed
  // and raffleId keeps its former value.
  auto id = ReadWholeNumber(Prefs().GetString(IdKey(type), ""));
  if (!id) return;
  OpenRafflePopup(*id);
}

void RaffleParticipationUI::OpenRafflePopup(int32_t id) {
  raffleId = id;
  SetShown(rafflePanel, true);
  // The limit must be set before UpdateTicketText, which clamps against it. The floor of 0 also
  // keeps std::clamp's bounds in order, as an upper bound below the lower one is undefined
  // behaviour.
  availableTicketCount = std::max(0, Prefs().GetInt("ticket", 0));
  selectedTicketCount = 0;
  UpdateTicketText();
  SetText(ticketBalanceText, std::to_string(Prefs().GetInt("ticket", 0)) + " Tickets");
}

void RaffleParticipationUI::IncreaseTicket() {
  if (selectedTicketCount < availableTicketCount) {
    ++selectedTicketCount;
    UpdateTicketText();
  }
}

void RaffleParticipationUI::DecreaseTicket() {
  if (selectedTicketCount > 0) {
    --selectedTicketCount;
    UpdateTicketText();
  }
}

void RaffleParticipationUI::UpdateTicketText() {
  selectedTickets = selectedTicketCount;
  if (ticketAmountInputField) {
    // The field's own event may not fire when the text stays the same; the button follows the
    // count either way.
    ticketAmountInputField->SetText(std::to_string(selectedTicketCount));
  }
  OnInputValueChanged(std::to_string(selectedTicketCount));
}

void RaffleParticipationUI::OnInputValueChanged(const std::string& value) {
  // One count for the button, the confirmation and the request: a typed whole number becomes the
  // chosen count (within 0..available); anything else chooses none.
  auto typed = ReadWholeNumber(value);
  // With 3 tickets available, "7" gives 3 and "-2" gives 0, and the field is rewritten to match
  // without firing its event again. Text that is no whole number also gives 0 but stays in the
  // field, so a half-typed entry is not overwritten.
  const int32_t count = typed ? std::clamp(*typed, 0, availableTicketCount) : 0;
  selectedTicketCount = count;
  selectedTickets = count;
  // A typed number beyond what the user holds (or below zero) shows the count it became.
  if (typed && *typed != count && ticketAmountInputField)
    ticketAmountInputField->SetTextWithoutNotify(std::to_string(count));
  if (participateButton) participateButton->interactable = selectedTickets > 0;
}

void RaffleParticipationUI::OpenConfirmPopup() {
  SetShown(rafflePanel, false);
  SetText(confirmText, "Bu çekilişe " + std::to_string(selectedTickets) + " ticket ile katılmak üzeresin. Onaylıyor musun?");
  SetShown(confirmPopup, true);
  if (SoundManager::Instance) SoundManager::Instance->PlayPopupSound("info");
}

void RaffleParticipationUI::CloseConfirmPopup() {
  SetShown(confirmPopup, false);
  SetShown(rafflePanel, true);
}

void RaffleParticipationUI::closeJoinPopup() {
  SetShown(rafflePanel, false);
  SetText(joinRaffleTicketCount, "0");
}

void RaffleParticipationUI::closeResultBox() { SetShown(resultBox, false); }

void RaffleParticipationUI::SendParticipation() {
  // Returns with the confirmation still open and the count unchanged, so confirming can be tried
  // again once the network is back.
  if (!NetworkReachable()) {
    LogWarning("No internet connection.");
    return;
  }
  // Checked at send time: the count the confirmation showed must still be one the user holds.
  if (selectedTickets < 1 || selectedTickets > availableTicketCount) {
    LogWarning("Katılım gönderilmedi: geçersiz bilet sayısı " + std::to_string(selectedTickets));
    return;
  }
  SetShown(confirmPopup, false);
  SetText(joinRaffleTicketCount, "0");
  SendRaffleJoinRequest(raffleId, selectedTickets);
}

void RaffleParticipationUI::SendRaffleJoinRequest(int32_t id, int32_t tickets) {
  Form form;
  form.Add("raffle_id", id)
      .Add("email", Prefs().GetString("email", ""))
      .Add("lid", Prefs().GetString("lid", ""))
      .Add("ticket", tickets);
  SendJoinRequest<RaffleParticipationUI>(*this, PostForm(BackendUrl("joinRaffle.php"), form),
                                         [](RaffleParticipationUI& p, const HttpResponse& reply) { p.OnJoinReply(reply); });
}

void RaffleParticipationUI::OnJoinReply(const HttpResponse& reply) {
  auto tree = ParseJsonObject(reply.body);
  const Json* status = tree ? JsonMember(*tree, "status") : nullptr;
  const Json* message = tree ? JsonMember(*tree, "message") : nullptr;
  const std::string statusText = status && status->is_string() ? status->get<std::string>() : "";
  const std::string messageText = message && message->is_string() ? message->get<std::string>() : "";
  // Both the transport and the reply's own status must agree. An unparsable body or a status that
  // is not a string leaves statusText empty and so counts as a failure.
  if (reply.success && statusText == "success") {
    LogInfo("Katılım başarılı: " + reply.body);
    ShowResult(kSuccessText);
    RefreshProfile();
    FinishResult("default", true);
    return;
  }
  if (!reply.success)
    LogError("Katılım başarısız: " + reply.error);
  else
    LogWarning("Katılım başarısız: " + (messageText.empty() ? reply.body : messageText));
  // A refusal names its reason; the profile refresh then shows the tickets the server holds.
  ShowResult(messageText.empty() ? kFailureText : messageText);
  RefreshProfile();
  FinishResult("warning", false);
}

void RaffleParticipationUI::FinishResult(const char* sound, bool fetchEntryCounts) {
  resultSoundDue_ = sound;
  // Combined with OR so that a refusal handled while hidden does not cancel the entry-count fetch
  // still owed to an earlier join; the sound is simply replaced by the latest one.
  entryCountsDue_ = entryCountsDue_ || fetchEntryCounts;
  if (isActiveAndEnabled()) CompleteDueResult();
}

void RaffleParticipationUI::OnEnable() { CompleteDueResult(); }

// With nothing due this does nothing, so OnEnable can call it freely. Both dues are cleared even
// when SoundManager or CombinedRaffleManager has no instance, so that part is skipped, not
// retried.
void RaffleParticipationUI::CompleteDueResult() {
  if (!resultSoundDue_.empty() && SoundManager::Instance) SoundManager::Instance->PlayPopupSound(resultSoundDue_);
  resultSoundDue_.clear();
  if (entryCountsDue_ && CombinedRaffleManager::Instance)
    StartCoroutine(CombinedRaffleManager::Instance->FetchEntryCounts());
  entryCountsDue_ = false;
}

void RaffleParticipationUI::ShowResult(const std::string& text) {
  SetText(restultText, text);
  SetShown(resultBox, true);
}

void RaffleParticipationUI::RefreshProfile() {
  userDataScript1 = engine().FindObjectOfType<userDataScript>();
  if (userDataScript1) userDataScript1->RefreshUserData();
}

}  // namespace kestrova
