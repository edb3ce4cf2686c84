// The join popup of the raffle list: a ticket stepper capped at the stored ticket balance, the
// whole entries the chosen tickets buy, and the join request that spends only those entries'
// tickets. On success it refreshes the profile and the list's counts, closes, shows the success
// popup, plays the popup sound and reports the action to the mission reporter. The reply is
// handled when it comes even if the popup's object was hidden meanwhile (the server has spent the
// tickets by then); only its sound waits for the popup to be shown again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Scripts/raffles/RaffleListManager.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class JoinPopupManager : public Component {
 public:
  struct JoinResponse {
    std::string status;
    std::string message;

    static void ReadFrom(const Json& j, JoinResponse& r) {
      ReadField(j, "status", r.status);
      ReadField(j, "message", r.message);
    }
  };

  Ref<GameObject> successPopup;
  Ref<Text> successMessageTxt;
  Ref<Button> successCloseBtn;
  Ref<GameObject> joinPopup;
  Ref<Text> joinTitleTxt;
  Ref<Text> joinTicketCountTxt;
  Ref<Text> playerTicketTxt;
  Ref<Text> ticketCostInfoTxt;
  Ref<Text> participationInfoTxt;
  Ref<Button> plus5Btn, minus5Btn;
  Ref<Button> plus10Btn, minus10Btn;
  Ref<Button> plus50Btn, minus50Btn;
  Ref<Button> plus100Btn, minus100Btn;
  Ref<Button> clearBtn;
  Ref<Button> plusBtn, minusBtn;
  Ref<Button> confirmBtn;
  Ref<Button> closeBtn;

 private:
  std::shared_ptr<RaffleData> currentRaffle;
  int32_t currentTickets = 0;
  int32_t playerTickets = 0;

 public:
  Ref<GameObject> bannedPanel;
  // The popup's status line: why the last join did not go through (the text of its log line).
  Ref<Text> joinStatusTxt;

  void Start() override;
  void OnEnable() override;

  // Opens the popup for a raffle of the list.
  void OpenPopup(std::shared_ptr<RaffleData> raffle);

 private:
  void OnIncrementClicked(int amount);
  void ClearTickets();
  void UpdateParticipationInfo();
  int64_t Entries() const;
  void OnConfirmClicked();
  // `raffleName` and `tickets` are those of the request sent: the success text names the raffle
  // and the tickets spent (whole entries times the cost), whatever the popup shows when the reply
  // comes.
  void JoinRaffleRequest(int32_t raffleId, int64_t tickets, std::string raffleName);
  void OnJoinReply(const HttpResponse& reply, int64_t tickets, const std::string& raffleName);
  void ClosePopup();
  void PlaySuccessSound();

  // A success handled while the popup's object was hidden: its sound is still due.
  bool successSoundDue_ = false;
};

}  // namespace kestrova
