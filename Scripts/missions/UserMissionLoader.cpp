/*
 * Loads the mission list from the backend, builds its rows and passes a row's claim, by way of an
 * ad if there is an ad manager, to ClaimManager. Start, OnEnable, Update and UpdateMissions all go
 * through StartLoad; LoadUserMissions sends the request and ApplyMissions swaps the rows.
 * loadGeneration_ tells an overtaken load from the newest, while awaitingReply_ and
 * loadSentMicros_ tell OnEnable what was missed while hidden. Update watches the clock and uses
 * resetTriggered to act once at each edge of the closed window.
 */
#include "Scripts/missions/UserMissionLoader.h"

#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/missions/ClaimManager.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/JsonHelper.h"
#include "Scripts/session/WidgetHelpers.h"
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

namespace {

template <class T>
T* Find(GameObject* root, const char* name) {
  GameObject* child = root ? root->FindChild(name) : nullptr;
  return child ? child->GetComponent<T>() : nullptr;
}

void SetImageShown(Image* image, bool shown) {
  if (image) image->set_enabled(shown);
}

constexpr int64_t kMicrosPerDay = 86400LL * 1000000;

}  // namespace

UserMissionLoader::UserMissionLoader()
    : apiUrl(BackendUrl("get_user_missions.php")), secretKey(Settings().app_key) {}

void UserMissionLoader::Start() {
  // OnEnable returns at once until this is set, so the first load comes from here alone.
  started_ = true;
  StartLoad();
}

void UserMissionLoader::OnEnable() {
  if (!started_) return;
  // The end of the newest closed window that lies in the past.
  int64_t windowEnd = TodayAtUtc(10, 47);
  // At 09:00 today's 10:47 is still ahead, so the window that counts ended yesterday; at 12:00 it
  // is today's.
  if (engine().clock().UtcMicros() <= windowEnd) windowEnd -= kMicrosPerDay;
  // A load sent at 10:30 is out of date when the screen returns at 11:00, because 10:30 lies
  // before 10:47. If no load was ever sent, loadSentMicros_ is 0 and the test holds as well.
  if (loadSentMicros_ < windowEnd && !InClosedWindow()) {
    // Yesterday's rows go, as after a window watched while shown.
    resetTriggered = false;
    SetShown(resetPanel, false);
    RemoveRows();
    StartLoad();
  } else if (awaitingReply_) {
    // This can also run inside the closed window, where the load ends early and puts up the reset
    // panel.
    StartLoad();
  }
}

void UserMissionLoader::StartLoad() { StartCoroutine(LoadUserMissions()); }

void UserMissionLoader::UpdateMissions() {
  // The rows stay until the reply of this load replaces them (see ApplyMissions).
  StartLoad();
}

// Division rounds towards zero, so an instant before 1970 needs one day less: -1 microsecond gives
// day 0, corrected to -1. For 10:47 the offset is 38820 seconds after midnight.
int64_t UserMissionLoader::TodayAtUtc(int hour, int minute) const {
  const int64_t now = engine().clock().UtcMicros();
  int64_t day = now / kMicrosPerDay;
  if (now < 0 && now % kMicrosPerDay != 0) --day;
  return day * kMicrosPerDay + (static_cast<int64_t>(hour) * 3600 + minute * 60) * 1000000;
}

// Both comparisons are strict: at exactly 10:46:00 the list is still open, and at exactly 10:47:00
// it is still closed.
bool UserMissionLoader::IsAfterDailyResetUTC() const { return engine().clock().UtcMicros() > TodayAtUtc(10, 46); }

bool UserMissionLoader::IsAfterGracePeriodUTC() const { return engine().clock().UtcMicros() > TodayAtUtc(10, 47); }

void UserMissionLoader::Update() {
  // resetTriggered keeps this from running again on each frame of the window, and it arms the
  // block below.
  if (!resetTriggered && InClosedWindow()) {
    resetTriggered = true;
    SetShown(resetPanel, true);
    SetShown(missionListContainer, false);
    LogInfo("Daily reset zamanı geçti, görevler kapatıldı.");
  }
  if (resetTriggered && IsAfterGracePeriodUTC()) {
    SetShown(resetPanel, false);
    resetTriggered = false;
    LogInfo("Grace süresi bitti, panel kapandı. Yeni görevler yüklenebilir.");
    // Yesterday's rows go now, so they never show again should the new day's load fail.
    RemoveRows();
    // The load also shows missionListContainer again, which the first block had hidden.
    StartLoad();
  }
}

Task UserMissionLoader::LoadUserMissions() {
  // resetTriggered is left alone here; Update sets it during the window, and that brings the load
  // after it.
  if (InClosedWindow()) {
    SetShown(resetPanel, true);
    SetShown(missionListContainer, false);
    co_return;
  }
  // If loads 1 and 2 overlap, reply 1 finds the counter at 2 and changes nothing, whichever reply
  // comes first.
  const uint64_t generation = ++loadGeneration_;
  SetShown(loadingPanel, true);
  SetShown(missionListContainer, true);
  SetText(listStateText, "");
  Form form;
  form.Add("lid", Prefs().GetString("lid", "")).Add("email", Prefs().GetString("email", ""));
  awaitingReply_ = true;
  // The time of sending counts, not that of the reply, so a request sent before the window is
  // treated as old even if it is answered later.
  loadSentMicros_ = engine().clock().UtcMicros();
  HttpResponse reply = co_await SendRequest(KeyedPost(apiUrl, form, secretKey));
  // A newer load was started meanwhile: its reply decides what the list shows.
  if (generation != loadGeneration_) co_return;
  // Only the newest load gets this far, so an overtaken reply cannot clear the flag while another
  // is awaited.
  awaitingReply_ = false;
  if (!reply.success) {
    LogError("Error fetching user missions: " + reply.error);
    SetShown(loadingPanel, false);
    // Rows of an earlier load stay; the message tells that this one did not arrive.
    ShowListState(kErrorText);
    co_return;
  }
  auto missions = JsonHelper::FromJson<UserMission>(reply.body);
  SetShown(loadingPanel, false);
  // An unreadable body keeps the earlier rows and shows the error; a readable list without
  // missions goes on to ApplyMissions, which clears the rows and shows the empty text.
  if (!missions) {
    ShowListState(kErrorText);
    co_return;
  }
  ApplyMissions(*missions);
}

void UserMissionLoader::ApplyMissions(const std::vector<UserMission>& missions) {
  RemoveRows();
  size_t count = missions.size();
  if (count > kMaxMissions) {
    LogWarning("Mission list: showing " + std::to_string(kMaxMissions) + " of " + std::to_string(count) + " missions");
    count = kMaxMissions;
  }
  for (size_t i = 0; i < count; ++i) BuildRow(missions[i]);
  ShowListState(count == 0 ? kEmptyText : "");
}

void UserMissionLoader::RemoveRows() {
  if (!missionContainer) return;
  for (GameObject* child : missionContainer->children()) engine().Destroy(child);
}

void UserMissionLoader::ShowListState(const std::string& text) {
  SetText(listStateText, text);
  // The text's object is switched off when there is nothing to say.
  if (listStateText) listStateText->gameObject().SetActive(!text.empty());
}

// "2.00" loses both zeros and then the point, giving "2"; "0.00" ends as "0", since the loops stop
// at the point and at the digit before it.
std::string UserMissionLoader::PrizeAmount(const std::string& prizeUsdt) {
  std::string amount = prizeUsdt;
  // Only a decimal fraction loses its trailing zeros: "0.50" gives "0.5", "10" stays "10".
  if (amount.find('.') == std::string::npos) return amount;
  while (!amount.empty() && amount.back() == '0') amount.pop_back();
  while (!amount.empty() && amount.back() == '.') amount.pop_back();
  return amount;
}

std::string UserMissionLoader::PrizeText(const UserMission& mission) {
  return PrizeAmount(mission.prize_usdt) + " USDT\n" + std::to_string(mission.prize_ticket) + " Tickets";
}

// Progress is not capped: 7 of 5 reads "7 / 5".
std::string UserMissionLoader::TargetText(const UserMission& mission) {
  return std::to_string(mission.progress_value) + " / " + std::to_string(mission.target_value);
}

void UserMissionLoader::BuildRow(const UserMission& mission) {
  if (!missionItemPrefab || !missionContainer) return;
  GameObject* row = engine().Instantiate(missionItemPrefab, missionContainer.get());
  if (!row) return;
  Text* title = Find<Text>(row, "missionTitle");
  SetText(title, mission.title);
  SetText(Find<Text>(row, "missionTarget"), TargetText(mission));
  SetText(Find<Text>(row, "prizeTxt"), PrizeText(mission));
  Button* claimBtn = Find<Button>(row, "ClaimBtn");
  Image* checkMrk = Find<Image>(row, "checkMrk");
  Image* minusMrk = Find<Image>(row, "minusMrk");
  // Disabled until the status proves to be "completed". An unknown status therefore cannot be
  // claimed, and its marks stay as the template has them.
  if (claimBtn) claimBtn->interactable = false;
  if (mission.status == "pending") {
    SetImageShown(checkMrk, false);
    SetImageShown(minusMrk, true);
  } else if (mission.status == "completed") {
    if (claimBtn) claimBtn->interactable = true;
    SetImageShown(checkMrk, false);
    SetImageShown(minusMrk, true);
    if (claimBtn) {
      Ref<UserMissionLoader> self = this;
      Ref<Button> button = claimBtn;
      // The listener outlives this call and the mission list behind the reference, so it takes
      // copies of the two numbers.
      const int32_t missionId = mission.mission_id;
      const int32_t isBonus = mission.is_bonus;
      claimBtn->onClick.AddListener([self, button, missionId, isBonus] {
        if (self) self->OnRowClaimClicked(missionId, isBonus, button);
      });
    }
  } else if (mission.status == "claimed") {
    SetImageShown(checkMrk, true);
    SetImageShown(minusMrk, false);
  }
  if (mission.is_bonus == 1 && title) title->color = kBonusTitleColor;
}

void UserMissionLoader::OnRowClaimClicked(int32_t missionId, int32_t isBonus, Ref<Button> claimBtn) {
  // Disabled before the ad is requested, so a second press cannot start another claim meanwhile;
  // it is enabled again below if no ClaimManager is found.
  if (claimBtn) claimBtn->interactable = false;
  auto claim = [missionId, isBonus, claimBtn] {
    // The lambda captures no this, hence the namespace's engine() instead of the component's; the
    // claim works even if this loader has gone.
    ClaimManager* manager = kestrova::engine().FindObjectOfType<ClaimManager>();
    if (!manager) {
      if (claimBtn) claimBtn->interactable = true;
      return;
    }
    manager->OnClaimButtonClicked(missionId, isBonus, claimBtn);
  };
  if (InterstitialAdManager::Instance)
    InterstitialAdManager::Instance->ShowAd(claim);
  else
    claim();
}

}  // namespace kestrova
