// The periodic raffles' join popup: opened by a row's join button for the stored raffle of its
// type, a ticket stepper between 0 and the stored ticket count, a confirmation, and the join
// request. Only a reply whose status is "success" shows the success text; a refusal shows the
// server's message, and the profile is refreshed either way. The reply is handled when it comes,
// even if the popup's object was hidden meanwhile (the server has spent the tickets by then);
// the result box is then waiting when it is shown again, with its sound and the entry counts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class userDataScript;

class RaffleParticipationUI : public Component {
 public:
  Ref<GameObject> rafflePanel;
  Ref<InputField> ticketAmountInputField;
  Ref<Text> ticketBalanceText;
  Ref<Text> joinRaffleTicketCount;
  Ref<Button> participateButton;

 private:
  int32_t selectedTicketCount = 0;
  int32_t availableTicketCount = 0;

 public:
  Ref<GameObject> confirmPopup;
  Ref<Text> confirmText;
  Ref<Button> confirmButton;
  Ref<Button> cancelButton;
  Ref<GameObject> resultBox;
  Ref<Text> restultText;
  Ref<Button> resultButton, resultBoxCloseBtn;

 private:
  int32_t selectedTickets = 1;
  int32_t raffleId = 0;
  Ref<userDataScript> userDataScript1;

 public:
  static constexpr const char* kSuccessText = "Joined Raffle Successfully!";
  static constexpr const char* kFailureText = "Could not join the raffle. Please try again.";

  void Start() override;
  void OnEnable() override;

  void JoinDailyRaffle();
  void JoinWeeklyRaffle();
  void JoinMonthlyRaffle();
  void OpenRafflePopup(int32_t id);
  void IncreaseTicket();
  void DecreaseTicket();
  void closeJoinPopup();
  void closeResultBox();

  int32_t RaffleId() const { return raffleId; }
  int32_t SelectedTickets() const { return selectedTickets; }

 private:
  void JoinStored(const char* type);
  void UpdateTicketText();
  void OnInputValueChanged(const std::string& value);
  void OpenConfirmPopup();
  void CloseConfirmPopup();
  void SendParticipation();
  void SendRaffleJoinRequest(int32_t id, int32_t tickets);
  void OnJoinReply(const HttpResponse& reply);
  // The sound of a result, and after a join the panel's entry counts: at once when the popup is
  // shown, else when it is shown again.
  void FinishResult(const char* sound, bool fetchEntryCounts);
  void CompleteDueResult();
  void ShowResult(const std::string& text);
  void RefreshProfile();

  std::string resultSoundDue_;
  bool entryCountsDue_ = false;
};

}  // namespace kestrova
