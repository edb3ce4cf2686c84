// The split form of the periodic raffle panel's countdown: the three rows count down from the
// stored copy on every frame, and the daily and weekly rows stay locked (with a lock text) while
// the server's user count is below 100. The monthly row is never locked.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class RaffleTimer : public Component {
 public:
  Ref<Text> dailyTimerText;
  Ref<GameObject> dailyJoinButton, dailyFinalCountdown, dailyWaitingText;
  Ref<Text> dailyEntryText, dailyLockInfoText;
  Ref<Text> weeklyTimerText;
  Ref<GameObject> weeklyJoinButton, weeklyFinalCountdown, weeklyWaitingText;
  Ref<Text> weeklyEntryText, weeklyLockInfoText;
  Ref<Text> monthlyTimerText;
  Ref<GameObject> monthlyJoinButton, monthlyFinalCountdown, monthlyWaitingText;

 private:
  int64_t dailyEnd = 0, weeklyEnd = 0, monthlyEnd = 0;
  std::string lastDailyId, lastWeeklyId, lastMonthlyId;
  int userCount = 0;
  const int unlockThreshold = 100;
  bool countPending_ = false;  // the user count is on its way (still set when hiding cut it off)

 public:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  Task FetchUserCount();
  void SaveLastKnownIds();
  void UpdateRaffle(const char* type, int64_t& endTime, std::string& lastId, const Ref<Text>& timerText,
                    const Ref<GameObject>& joinBtn, const Ref<GameObject>& finalCountdown,
                    const Ref<GameObject>& waitingText, const Ref<Text>& lockInfoText, const Ref<Text>& entryText);
};

// The split form's unlock texts and buttons, set once from the user count.
class CountController : public Component {
 public:
  Ref<Text> dailyInfoText, weeklyInfoText, dailyCounterText, weeklyCounterText;
  Ref<Button> dailyButton, weeklyButton;

 private:
  const int userCountThreshold = 100;
  bool checking_ = false;  // the user count is on its way (still set when hiding cut it off)

 public:
  void Start() override;
  void OnEnable() override;

 private:
  Task CheckUserCount();
};

}  // namespace kestrova
