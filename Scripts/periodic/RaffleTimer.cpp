/*
 * Counts down three raffle rows and locks two of them, while a second component sets the matching
 * buttons and texts. RaffleTimer loads its ends and last known ids in Start, then Update passes
 * each row to UpdateRaffle on every frame, which either shows the lock text or hands the row to
 * TickRaffleRow. Both components request the user count on their own, and a pending flag around
 * the wait lets OnEnable repeat a request that hiding cut off.
 */
#include "Scripts/periodic/RaffleTimer.h"

#include <climits>

#include "Scripts/periodic/CombinedRaffleManager.h"
#include "Scripts/periodic/PeriodicRaffleCopy.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

using namespace periodic;

namespace {

// `user_count` of a reply, 0 when missing or not a number.
int ReadUserCount(const std::string& body) {
  auto tree = ParseJsonObject(body);
  const int64_t count = tree ? TreeInteger(JsonMember(*tree, "user_count")) : 0;
  // Clamped to the int range before the cast: -5 becomes 0 and 3000000000 becomes 2147483647.
  return count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

}  // namespace

void RaffleTimer::Start() {
  dailyEnd = ParseTime("raffle_daily_end");
  weeklyEnd = ParseTime("raffle_weekly_end");
  monthlyEnd = ParseTime("raffle_monthly_end");
  // The last known ids must be read before SaveLastKnownIds overwrites them with the current ones;
  // afterwards a raffle that changed since the previous start could no longer be told from the
  // same one.
  lastDailyId = Prefs().GetString(LastKnownKey("daily"), "");
  lastWeeklyId = Prefs().GetString(LastKnownKey("weekly"), "");
  lastMonthlyId = Prefs().GetString(LastKnownKey("monthly"), "");
  SaveLastKnownIds();
  StartCoroutine(FetchUserCount());
}

void RaffleTimer::OnEnable() {
  // The count's reply went with the stopped task; without it the daily and weekly rows would
  // stay locked.
  if (countPending_) StartCoroutine(FetchUserCount());
}

void RaffleTimer::SaveLastKnownIds() {
  for (const char* type : kTypes) Prefs().SetString(LastKnownKey(type), Prefs().GetString(IdKey(type), ""));
  Prefs().Save();
}

Task RaffleTimer::FetchUserCount() {
  countPending_ = true;
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_user_count.php"), false));
  countPending_ = false;
  // A failed request is not repeated by OnEnable, as the flag is already cleared. userCount keeps
  // its value, and at its initial 0 the lockable rows stay locked.
  if (!reply.success) {
    LogWarning("Failed to fetch user count: " + reply.error);
    co_return;
  }
  userCount = ReadUserCount(reply.body);
  LogInfo("Current User Count: " + std::to_string(userCount));
}

void RaffleTimer::Update() {
  UpdateRaffle("daily", dailyEnd, lastDailyId, dailyTimerText, dailyJoinButton, dailyFinalCountdown, dailyWaitingText,
               dailyLockInfoText, dailyEntryText);
  UpdateRaffle("weekly", weeklyEnd, lastWeeklyId, weeklyTimerText, weeklyJoinButton, weeklyFinalCountdown,
               weeklyWaitingText, weeklyLockInfoText, weeklyEntryText);
  UpdateRaffle("monthly", monthlyEnd, lastMonthlyId, monthlyTimerText, monthlyJoinButton, monthlyFinalCountdown,
               monthlyWaitingText, nullptr, nullptr);
}

void RaffleTimer::UpdateRaffle(const char* type, int64_t& endTime, std::string& lastId, const Ref<Text>& timerText,
                               const Ref<GameObject>& joinBtn, const Ref<GameObject>& finalCountdown,
                               const Ref<GameObject>& waitingText, const Ref<Text>& lockInfoText,
                               const Ref<Text>& entryText) {
  // Compared through string_view because == on two const char* would compare addresses, not text.
  const bool lockable = std::string_view(type) != "monthly";
  Text* timer = timerText.get();
  // userCount is 0 until the reply arrives, so daily and weekly start out locked; 99 still locks
  // and 100 opens. The row's widgets are hidden again on each frame while locked, and the text
  // writes out 100 itself, so it has to change along with unlockThreshold.
  if (lockable && userCount < unlockThreshold) {
    SetShown(joinBtn, false);
    SetShown(timer, false);
    SetShown(finalCountdown, false);
    SetShown(waitingText, false);
    SetShown(entryText.get(), false);
    if (lockInfoText) {
      lockInfoText->text = "This raffle will unlock when 100 users join. Current: " + std::to_string(userCount) + "/100";
      SetShown(lockInfoText.get(), true);
    }
    return;
  }
  SetShown(lockInfoText.get(), false);
  TickRaffleRow(type, endTime, lastId, timerText, joinBtn, finalCountdown, waitingText, entryText);
}

void CountController::Start() { StartCoroutine(CheckUserCount()); }

void CountController::OnEnable() {
  // The count's reply went with the stopped task: ask again, or the texts never follow it.
  if (checking_) StartCoroutine(CheckUserCount());
}

Task CountController::CheckUserCount() {
  checking_ = true;
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_user_count.php"), false));
  checking_ = false;
  // A failed reply returns before any widget is touched, so the buttons and texts keep the state
  // they had.
  if (!reply.success) {
    LogWarning("User count API failed: " + reply.error);
    co_return;
  }
  const int count = ReadUserCount(reply.body);
  LogInfo("Current User Count: " + std::to_string(count));
  const bool unlocked = count >= userCountThreshold;
  if (dailyButton) dailyButton->interactable = unlocked;
  SetShown(dailyButton.get(), unlocked);
  // An unlocked weekly button is shown like the daily one; a locked one keeps the scene's state.
  if (weeklyButton) weeklyButton->interactable = unlocked;
  if (unlocked) SetShown(weeklyButton.get(), true);
  if (!unlocked) {
    SetShown(dailyCounterText.get(), false);
    SetShown(weeklyCounterText.get(), false);
    SetText(dailyInfoText, "Daily raffle will unlock after 100 users join. Current: " + std::to_string(count) + "/100");
    SetText(weeklyInfoText,
            "Weekly raffle will unlock after 100 users join. Current: " + std::to_string(count) + "/100");
  } else {
    SetText(dailyInfoText, "Daily raffle is now unlocked!");
    SetText(weeklyInfoText, "Weekly raffle is now unlocked!");
  }
}

}  // namespace kestrova
