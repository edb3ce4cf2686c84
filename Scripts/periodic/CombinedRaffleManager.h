// The periodic raffle panel in one component: the user-count gate with its locked panel, the
// sync of the stored copy, the per-frame countdown of the daily, weekly and monthly rows, the
// entry counts with an update button (cooldown) and a refresh button, and the invite button.
// Hidden and shown again, it picks up what its stopped tasks left undone: a gate or sync that
// never ended, an entry-count fetch of its own, the update button's cooldown (from its end).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class CombinedRaffleManager : public Component {
 public:
  static Ref<CombinedRaffleManager> Instance;

  Ref<GameObject> rafflePanel;
  Ref<GameObject> lockedPanel;
  Ref<Text> lockedMessageText;
  Ref<Text> dailyEntryText, weeklyEntryText, monthlyEntryText;
  Ref<Button> updateButton;
  Ref<Text> dailyTimerText, weeklyTimerText, monthlyTimerText;
  Ref<GameObject> dailyJoinButton, weeklyJoinButton, monthlyJoinButton;
  // Each carries a text label (on itself or a child) for the seconds left.
  Ref<GameObject> dailyFinalCountdown, weeklyFinalCountdown, monthlyFinalCountdown;
  Ref<GameObject> dailyWaitingText, weeklyWaitingText, monthlyWaitingText;
  Ref<GameObject> loadingPanel;
  Ref<Text> loadingText;

 private:
  int64_t dailyEnd, weeklyEnd, monthlyEnd;  // UTC microseconds
  std::string lastDailyId, lastWeeklyId, lastMonthlyId;
  int userCount = 0;
  const int unlockThreshold = 100;
  bool updateLocked = false;

 public:
  float cooldownSeconds = 60;

  CombinedRaffleManager();
  void Start() override;
  void OnEnable() override;
  void Update() override;

  Task FetchEntryCounts();
  void OnUpdateEntriesClicked();
  void OnRefreshEntriesButtonClicked();
  void OnInviteButtonClicked();

  int UserCount() const { return userCount; }

 private:
  Task CheckUserCountAndSetup();
  Task FetchUserCount();
  Task InitialRaffleSetup();
  Task UnlockButtonAfterDelay(double seconds);
  // An entry-count fetch the panel starts itself, counted while it runs.
  Task OwnEntryCounts();

  bool started_ = false;
  bool gatePassed_ = false;  // the count opened the panel
  bool setupDone_ = false;   // the gate, and the sync it opened, have ended
  bool countFailed_ = false; // the last user-count fetch got no reply
  int ownEntryFetches_ = 0;
  double updateUnlockAt_ = 0;  // game time at which the update cooldown ends
};

// The text label a final-countdown object carries: on itself, else its first in the children.
Text* FinalCountdownLabel(GameObject* object);

// One frame of a periodic raffle row: a newly stored raffle of `type` replaces `endTime` and
// `lastId` (kept as the last known one) and brings the timer and join button back; then the time
// left shows the timer and join button, the final countdown (last minute) or the waiting text.
// `entryText`, when given, is shown with the new raffle, the final countdown and the waiting text.
void TickRaffleRow(const char* type, int64_t& endTime, std::string& lastId, const Ref<Text>& timerText,
                   const Ref<GameObject>& joinBtn, const Ref<GameObject>& finalCountdown,
                   const Ref<GameObject>& waitingText, const Ref<Text>& entryText);

}  // namespace kestrova
