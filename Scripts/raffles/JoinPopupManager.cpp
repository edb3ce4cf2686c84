/*
 * Lets the user choose tickets for one raffle and sends the join. OpenPopup fixes the raffle and
 * the balance, the step buttons change currentTickets, and UpdateParticipationInfo turns that into
 * whole entries that decide whether the confirm button is enabled. OnConfirmClicked works out the
 * tickets those entries cost and posts them; OnJoinReply then sorts the outcome into transport
 * error, unreadable reply, success, ban or refusal. OpenPopup must run first, since without a
 * raffle there are no entries and nothing is sent.
 */
#include "Scripts/raffles/JoinPopupManager.h"

#include <algorithm>
#include <exception>

#include "Scripts/feedback/SoundManager.h"
#include "Scripts/session/JoinRequest.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/session/userDataScript.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

void SetInteractable(const Ref<Button>& button, bool value) {
  if (button) button->interactable = value;
}

// Reads the join reply; on failure, `error` says why in the parser's words.
std::optional<JoinPopupManager::JoinResponse> ReadJoinResponse(const std::string& body, std::string& error) {
  // The parser throws on malformed text, and the catch also covers a throw while the fields are
  // read, so the caller sees one failure path: nullopt with error filled in.
  try {
    Json j = Json::parse(body);
    if (!j.is_object()) {
      error = "the reply is not a JSON object";
      return std::nullopt;
    }
    JoinPopupManager::JoinResponse r;
    JoinPopupManager::JoinResponse::ReadFrom(j, r);
    return r;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return std::nullopt;
}

}  // namespace

void JoinPopupManager::Start() {
  SetShown(joinPopup, false);
  Ref<JoinPopupManager> self = this;
  auto bind = [&](const Ref<Button>& button, std::function<void(JoinPopupManager&)> fn) {
    if (button) button->onClick.AddListener([self, fn] {
        if (self) fn(*self);
      });
  };
  bind(closeBtn, [](JoinPopupManager& m) { m.ClosePopup(); });
  bind(confirmBtn, [](JoinPopupManager& m) { m.OnConfirmClicked(); });
  SetShown(successPopup, false);
  bind(successCloseBtn, [](JoinPopupManager& m) { SetShown(m.successPopup, false); });
  const std::pair<const Ref<Button>*, int> steps[] = {
      {&plusBtn, 1},    {&minusBtn, -1},    {&plus5Btn, 5},     {&minus5Btn, -5},     {&plus10Btn, 10},
      {&minus10Btn, -10}, {&plus50Btn, 50}, {&minus50Btn, -50}, {&plus100Btn, 100}, {&minus100Btn, -100},
  };
  for (const auto& [button, amount] : steps) {
    // Copied to a plain int because lambdas cannot capture structured bindings before C++20.
    int a = amount;
    bind(*button, [a](JoinPopupManager& m) { m.OnIncrementClicked(a); });
  }
  bind(clearBtn, [](JoinPopupManager& m) { m.ClearTickets(); });
}

void JoinPopupManager::OpenPopup(std::shared_ptr<RaffleData> raffle) {
  currentRaffle = std::move(raffle);
  SetText(joinTitleTxt, currentRaffle ? currentRaffle->name : std::string());
  // A snapshot that caps the stepper until the popup is opened again; a later change in the store
  // is not seen here.
  playerTickets = Prefs().GetInt("ticket", 0);
  SetText(playerTicketTxt, std::to_string(playerTickets));
  SetText(ticketCostInfoTxt, "1 entry requires " + std::to_string(currentRaffle ? currentRaffle->ticket_cost : 0) +
                                 " tickets.\nUnused extra tickets will not be deducted.");
  // Reset before UpdateParticipationInfo, which then finds 0 entries and disables the confirm
  // button, even if the last raffle left it enabled. A null raffle takes the same path with an
  // empty title and a cost of 0.
  currentTickets = 0;
  SetText(joinTicketCountTxt, std::to_string(currentTickets));
  UpdateParticipationInfo();
  SetText(joinStatusTxt, "");
  SetShown(joinPopup, true);
}

void JoinPopupManager::OnIncrementClicked(int amount) {
  // In 64 bits: a balance near the 32-bit limit must not wrap.
  int64_t next = static_cast<int64_t>(currentTickets) + amount;
  // With 8 chosen and a balance of 20, a step of 50 gives 58 and is capped at 20, while a step of
  // -10 gives -2 and stops at 0.
  next = std::max<int64_t>(next, 0);
  next = std::min<int64_t>(next, playerTickets);
  currentTickets = static_cast<int32_t>(next);
  SetText(joinTicketCountTxt, std::to_string(currentTickets));
  // UpdateParticipationInfo has to follow, as it has the last word: at a cost of 5, 3 tickets
  // enable the button here and are then found to buy 0 entries, which disables it.
  SetInteractable(confirmBtn, currentTickets > 0);
  UpdateParticipationInfo();
}

void JoinPopupManager::ClearTickets() {
  currentTickets = 0;
  SetText(joinTicketCountTxt, "0");
  SetInteractable(confirmBtn, false);
  UpdateParticipationInfo();
}

int64_t JoinPopupManager::Entries() const {
  const int32_t cost = currentRaffle ? currentRaffle->ticket_cost : 0;
  // Guards the division below, which drops the remainder: 17 tickets at a cost of 5 make 3
  // entries.
  if (cost == 0) return 0;
  return static_cast<int64_t>(currentTickets) / cost;
}

void JoinPopupManager::UpdateParticipationInfo() {
  const int64_t entries = Entries();
  SetText(participationInfoTxt, "Katılım hakkı: " + std::to_string(entries));
  SetInteractable(confirmBtn, entries > 0);
}

void JoinPopupManager::OnConfirmClicked() {
  if (!currentRaffle) return;
  const int64_t entries = Entries();
  // Charges for whole entries: 17 chosen at a cost of 5 send 15, and the other 2 stay out of the
  // request. The check below stops a click that finds no full entry.
  const int64_t tickets = entries * currentRaffle->ticket_cost;
  if (entries < 1 || tickets < 1) return;
  SetInteractable(confirmBtn, false);
  SetText(joinStatusTxt, "");
  JoinRaffleRequest(currentRaffle->id, tickets, currentRaffle->name);
}

void JoinPopupManager::JoinRaffleRequest(int32_t raffleId, int64_t tickets, std::string raffleName) {
  Form form;
  form.Add("raffle_id", raffleId).Add("tickets", tickets).Add("lid", Prefs().GetString("lid", ""));
  SendJoinRequest<JoinPopupManager>(*this, BackendPostForm(BackendUrl("join_raffle.php"), form),
                                    [tickets, raffleName](JoinPopupManager& m, const HttpResponse& reply) {
                                      m.OnJoinReply(reply, tickets, raffleName);
                                    });
}

void JoinPopupManager::OnJoinReply(const HttpResponse& reply, int64_t tickets, const std::string& raffleName) {
  SetInteractable(confirmBtn, true);
  if (!reply.success) {
    LogError("❌ API Error: " + reply.error);
    SetText(joinStatusTxt, "❌ API Error: " + reply.error);
    return;
  }
  LogInfo("✅ API Response: " + reply.body);
  std::string error;
  auto response = ReadJoinResponse(reply.body, error);
  if (!response) {
    LogError("JSON parse error: " + error);
    SetText(joinStatusTxt, "JSON parse error: " + error);
    return;
  }
  if (response->status == "success") {
    LogInfo("🎉 Raffle joined successfully");
    if (auto* profile = engine().FindObjectOfType<userDataScript>()) profile->RefreshUserData();
    if (auto* list = engine().FindObjectOfType<RaffleListManager>()) list->RefreshTotalEntriesOnly();
    // Closed before the success popup appears, so the two are not shown together. The failure
    // branches leave the join popup open, with the reason in its status line, except for a ban,
    // which shows its own panel.
    ClosePopup();
    SetText(successMessageTxt,
            "Successfully joined \"" + raffleName + "\" with " + std::to_string(tickets) + " tickets!");
    SetShown(successPopup, true);
    if (isActiveAndEnabled()) {
      PlaySuccessSound();
      if (MissionReporter::Instance) StartCoroutine(MissionReporter::Instance->ReportAction("raffle", "", 1));
    } else {
      // Hidden: the sound waits for the popup to be seen; the report runs on the reporter, which
      // stays alive.
      successSoundDue_ = true;
      if (MissionReporter* reporter = MissionReporter::Instance.get(); reporter && reporter->isActiveAndEnabled())
        reporter->StartCoroutine(reporter->ReportAction("raffle", "", 1));
    }
  } else if (response->status == "banned") {
    LogWarning("❌ User is banned, cannot join raffle.");
    SetShown(bannedPanel, true);
  } else {
    LogWarning("⚠️ Join failed: " + response->message);
    SetText(joinStatusTxt, "⚠️ Join failed: " + response->message);
  }
}

void JoinPopupManager::OnEnable() {
  if (successSoundDue_) PlaySuccessSound();
}

void JoinPopupManager::PlaySuccessSound() {
  // Cleared first, so a due sound is played once at most and is not kept when there is no
  // SoundManager.
  successSoundDue_ = false;
  if (SoundManager::Instance) SoundManager::Instance->PlayPopupSound("default");
}

void JoinPopupManager::ClosePopup() { SetShown(joinPopup, false); }

}  // namespace kestrova
