/*
 * Opens the raffle panel once enough users exist, syncs the stored raffles and then redraws three
 * rows from the clock. Start runs the gate, the gate awaits the sync, and both leave their
 * progress in flags that OnEnable reads to resume at the right step. Update works apart from these
 * tasks: it compares the stored raffle ids with the ones it last showed, so a raffle stored by
 * another component also reaches the rows. Entry counts are fetched separately and only change
 * labels.
 */
#include "Scripts/periodic/CombinedRaffleManager.h"

#include <algorithm>
#include <climits>

#include "Scripts/periodic/PeriodicRaffleCopy.h"
#include "Scripts/session/ListState.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

using namespace periodic;

Ref<CombinedRaffleManager> CombinedRaffleManager::Instance;

Text* FinalCountdownLabel(GameObject* object) {
  if (!object) return nullptr;
  if (auto* t = object->GetComponent<Text>()) return t;
  return object->GetComponentInChildren<Text>(true);
}

// With the earliest instant as its end, a row counts as ended and shows its waiting text until a
// raffle is loaded.
CombinedRaffleManager::CombinedRaffleManager()
    : dailyEnd(kEarliestUtcMicros), weeklyEnd(kEarliestUtcMicros), monthlyEnd(kEarliestUtcMicros) {}

void CombinedRaffleManager::Start() {
  started_ = true;
  Instance = this;
  SetShown(loadingPanel, true);
  SetText(loadingText, "Loading raffles... Please wait.");
  StartCoroutine(CheckUserCountAndSetup());
}

void CombinedRaffleManager::OnEnable() {
  // Before Start has run there is nothing to resume, and going on would start the gate twice.
  if (!started_) return;
  // Hiding stopped this component's tasks: the request each waited for is dropped, so a gate or
  // sync that never ended starts again, as does a cut-off entry-count fetch; the update cooldown
  // resumes towards its end. The countdown needs nothing: it reads the clock every frame.
  if (!setupDone_ && !gatePassed_) SetText(loadingText, "Loading raffles... Please wait.");
  // Hidden during the sync, the panel has already passed the gate, so the user count is not asked
  // for again.
  if (!setupDone_) StartCoroutine(gatePassed_ ? InitialRaffleSetup() : CheckUserCountAndSetup());
  // A fetch that was cut off never reached its decrement, so the count is cleared first. One new
  // fetch stands in for however many were stopped.
  if (ownEntryFetches_ > 0) {
    ownEntryFetches_ = 0;
    StartCoroutine(OwnEntryCounts());
  }
  // Clicked at game time 100 with a cooldown of 60, the button has 30 seconds left when shown at
  // 130. Shown at 200 it unlocks with no further wait.
  if (updateLocked) StartCoroutine(UnlockButtonAfterDelay(std::max(0.0, updateUnlockAt_ - engine().time())));
}

Task CombinedRaffleManager::CheckUserCountAndSetup() {
  co_await FetchUserCount();
  if (countFailed_) {
    // No reply says nothing of the users: rather than a locked panel for the rest of the scene,
    // the panel says it could not load and asks again the next time it is shown.
    SetShown(rafflePanel, false);
    SetShown(lockedPanel, false);
    SetShown(loadingPanel, true);
    SetText(loadingText, kListLoadFailedText);
    // setupDone_ and gatePassed_ both stay false here, which is what makes OnEnable run the gate
    // again.
    co_return;
  }
  if (userCount >= unlockThreshold) {
    gatePassed_ = true;
    SetShown(lockedPanel, false);
    SetShown(rafflePanel, true);
    co_await InitialRaffleSetup();
  } else {
    SetShown(rafflePanel, false);
    SetShown(lockedPanel, true);
    // 37 users give "Only 63/100 more users to go! ". The 100 in the text is written out, not
    // taken from unlockThreshold.
    SetText(lockedMessageText, "Only " + std::to_string(unlockThreshold - userCount) + "/100 more users to go! ");
    SetShown(loadingPanel, false);
    // A locked panel counts as finished: showing it again does not repeat the count.
    setupDone_ = true;
  }
}

// Keeps a failed request apart from a count of zero through countFailed_. A successful reply
// without a usable user_count reads as 0 users and leads to the locked panel.
Task CombinedRaffleManager::FetchUserCount() {
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_user_count.php"), false));
  countFailed_ = !reply.success;
  if (!reply.success) {
    LogWarning("Kullanıcı sayısı alınamadı: " + reply.error);
    userCount = 0;
    co_return;
  }
  auto tree = ParseJsonObject(reply.body);
  const int64_t count = tree ? TreeInteger(JsonMember(*tree, "user_count")) : 0;
  // Clamped before narrowing to int: 3,000,000,000 becomes 2,147,483,647 and still opens the gate,
  // where a plain cast could turn negative.
  userCount = count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
  LogInfo("[RaffleManager] Kullanıcı sayısı: " + std::to_string(userCount));
}

Task CombinedRaffleManager::InitialRaffleSetup() {
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_active_raffles.php"), false));
  if (!reply.success) {
    SetText(loadingText, "Failed to load raffles.");
    LogWarning("Failed to fetch raffles: " + reply.error);
  } else if (auto raffles = SuccessfulRaffles(reply.body)) {
    for (const auto& [type, raffle] : *raffles) StoreRaffle(type, raffle);
    Prefs().Save();
    // The ends are read again here because TickRaffleRow reloads an end only when the id changes:
    // a raffle that keeps its id but gets a new end time would otherwise count down to the old
    // one. Taking the ids as well means the next tick sees nothing new.
    dailyEnd = ParseTime("raffle_daily_end");
    weeklyEnd = ParseTime("raffle_weekly_end");
    monthlyEnd = ParseTime("raffle_monthly_end");
    lastDailyId = Prefs().GetString("raffle_daily_id", "");
    lastWeeklyId = Prefs().GetString("raffle_weekly_id", "");
    lastMonthlyId = Prefs().GetString("raffle_monthly_id", "");
    StartCoroutine(OwnEntryCounts());
  }
  SetShown(loadingPanel, false);
  setupDone_ = true;
}

void CombinedRaffleManager::Update() {
  if (!rafflePanel || !rafflePanel->activeSelf()) return;
  // No entry text is passed, so the ticks leave the visibility of the count labels alone.
  TickRaffleRow("daily", dailyEnd, lastDailyId, dailyTimerText, dailyJoinButton, dailyFinalCountdown, dailyWaitingText,
                nullptr);
  TickRaffleRow("weekly", weeklyEnd, lastWeeklyId, weeklyTimerText, weeklyJoinButton, weeklyFinalCountdown,
                weeklyWaitingText, nullptr);
  TickRaffleRow("monthly", monthlyEnd, lastMonthlyId, monthlyTimerText, monthlyJoinButton, monthlyFinalCountdown,
                monthlyWaitingText, nullptr);
}

void TickRaffleRow(const char* type, int64_t& endTime, std::string& lastId, const Ref<Text>& timerText,
                   const Ref<GameObject>& joinBtn, const Ref<GameObject>& finalCountdown,
                   const Ref<GameObject>& waitingText, const Ref<Text>& entryText) {
  Text* timer = timerText.get();
  const std::string storedId = Prefs().GetString(IdKey(type), "");
  // The store is read on every tick, which is how a raffle saved by the CheckRaffles poll appears
  // without a call between the two. An empty id never replaces the raffle shown.
  if (!storedId.empty() && storedId != lastId) {
    endTime = ParseTime(EndKey(type));
    lastId = storedId;
    Prefs().SetString(LastKnownKey(type), storedId);
    Prefs().Save();
    SetShown(timer, true);
    SetShown(joinBtn, true);
    SetShown(finalCountdown, false);
    SetShown(waitingText, false);
    SetShown(entryText.get(), true);
  }
  const double left = static_cast<double>(endTime - Platform().clock->UtcMicros()) / 1e6;
  // At 60.5 seconds left the timer reads "00:01:00", at exactly 60 the final countdown takes over
  // with "60s", at 0.4 it reads "1s", and at 0 the waiting text appears.
  if (left <= 0) {
    SetShown(timer, false);
    SetShown(joinBtn, false);
    SetShown(finalCountdown, false);
    SetShown(waitingText, true);
    SetShown(entryText.get(), true);
  } else if (left <= 60) {
    SetShown(timer, false);
    SetShown(joinBtn, false);
    SetShown(finalCountdown, true);
    SetShown(waitingText, false);
    SetShown(entryText.get(), true);
    if (Text* label = FinalCountdownLabel(finalCountdown.get())) label->text = FinalCountdownText(left);
  } else {
    SetShown(timer, true);
    SetShown(joinBtn, true);
    SetShown(finalCountdown, false);
    SetShown(waitingText, false);
    if (timer) timer->text = CountdownText(left);
  }
}

Task CombinedRaffleManager::FetchEntryCounts() {
  // The join popup runs this fetch on its own component: the panel may be gone by the reply.
  Ref<CombinedRaffleManager> self = this;
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_active_raffle_entries.php"), false));
  if (!self) co_return;
  if (!reply.success) {
    LogWarning("Failed to fetch entry counts: " + reply.error);
    co_return;
  }
  auto tree = ParseJsonObject(reply.body);
  const Json* raffles = tree ? JsonMember(*tree, "raffles") : nullptr;
  if (!raffles || !raffles->is_array()) co_return;
  for (const Json& e : *raffles) {
    const Json* typeNode = JsonMember(e, "type");
    if (!typeNode || !typeNode->is_string()) continue;
    const std::string type = ToLowerInvariant(typeNode->get<std::string>());
    // A missing or non-numeric total reads as 0 and shows "(0 participated)".
    const std::string text = EntryText(TreeInteger(JsonMember(e, "total_entries")));
    if (type == "daily") SetText(dailyEntryText, text);
    else if (type == "weekly") SetText(weeklyEntryText, text);
    else if (type == "monthly") SetText(monthlyEntryText, text);
  }
}

void CombinedRaffleManager::OnUpdateEntriesClicked() {
  if (updateLocked) return;
  updateLocked = true;
  if (updateButton) updateButton->interactable = false;
  // The end is kept as a point in time, not a duration, so that OnEnable can work out what remains
  // after the waiting task was stopped.
  updateUnlockAt_ = engine().time() + cooldownSeconds;
  StartCoroutine(OwnEntryCounts());
  StartCoroutine(UnlockButtonAfterDelay(cooldownSeconds));
}

Task CombinedRaffleManager::UnlockButtonAfterDelay(double seconds) {
  co_await WaitForSeconds{seconds};
  updateLocked = false;
  if (updateButton) updateButton->interactable = true;
}

void CombinedRaffleManager::OnRefreshEntriesButtonClicked() {
  if (!NetworkReachable()) {
    LogWarning("No internet connection.");
    return;
  }
  StartCoroutine(OwnEntryCounts());
}

// Wraps the fetch so that only those run on this component are counted. One started from another
// component is not stopped when this panel hides and must not be repeated by OnEnable.
Task CombinedRaffleManager::OwnEntryCounts() {
  ++ownEntryFetches_;
  co_await FetchEntryCounts();
  ownEntryFetches_ = std::max(0, ownEntryFetches_ - 1);
}

void CombinedRaffleManager::OnInviteButtonClicked() {
  // Saved before the scene change, so the flag does not depend on this component outliving its
  // scene.
  Prefs().SetInt("TriggerInviteAction", 1);
  Prefs().Save();
  engine().LoadScene("ProfileScene");
}

}  // namespace kestrova
