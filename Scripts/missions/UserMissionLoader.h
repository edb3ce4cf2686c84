// The daily missions list: fetches the user's missions of the day and builds one row each from a
// template (title, progress against target, prize, claim button and marks). Once a day, from
// 10:46:00 to 10:47:00 UTC, the list is closed: a reset panel shows instead and nothing is sent;
// after the window the list loads again. Only the newest of overlapping loads is applied, and it
// replaces the rows when its reply arrives, so a mission never shows twice.
#pragma once

#include <cstdint>
#include <string>

#include "Scripts/session/ListState.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

struct UserMission {
  int32_t user_mission_id = 0;
  std::string status;
  int32_t is_bonus = 0;
  std::string assigned_date;
  int32_t mission_id = 0;
  std::string title;
  std::string description;
  std::string type;
  int32_t target_value = 0;
  int32_t progress_value = 0;
  std::string prize_usdt;
  int32_t prize_ticket = 0;

  static void ReadFrom(const Json& j, UserMission& r) {
    ReadField(j, "user_mission_id", r.user_mission_id);
    ReadField(j, "status", r.status);
    ReadField(j, "is_bonus", r.is_bonus);
    ReadField(j, "assigned_date", r.assigned_date);
    ReadField(j, "mission_id", r.mission_id);
    ReadField(j, "title", r.title);
    ReadField(j, "description", r.description);
    ReadField(j, "type", r.type);
    ReadField(j, "target_value", r.target_value);
    ReadField(j, "progress_value", r.progress_value);
    ReadField(j, "prize_usdt", r.prize_usdt);
    ReadField(j, "prize_ticket", r.prize_ticket);
  }
};

class UserMissionLoader : public Component {
 public:
  // A reply with more missions than this is cut, so that a broken reply cannot bury the screen.
  static constexpr size_t kMaxMissions = 200;
  // The bonus mission's title colour.
  static inline const Color kBonusTitleColor = Color::Rgb(254, 170, 32);
  // What the list area shows once a load has ended without rows.
  static constexpr const char* kEmptyText = "No missions today.";
  static constexpr const char* kErrorText = kListLoadFailedText;

  UserMissionLoader();

  Template missionItemPrefab;
  Ref<GameObject> missionContainer;

 private:
  std::string apiUrl;
  std::string secretKey;

 public:
  Ref<GameObject> loadingPanel;
  Ref<GameObject> resetPanel;
  Ref<GameObject> missionListContainer;
  // Shows the empty or error state (may be absent).
  Ref<Text> listStateText;

  void Start() override;
  // Shown again before a load came back (it stopped with the hidden object), or after a closed
  // window that passed while hidden (the watch did not run): loads again.
  void OnEnable() override;
  void Update() override;

  // Starts a fresh load; the rows are replaced when its reply arrives (after a successful claim).
  void UpdateMissions();

  bool IsAfterDailyResetUTC() const;
  bool IsAfterGracePeriodUTC() const;
  bool InClosedWindow() const { return IsAfterDailyResetUTC() && !IsAfterGracePeriodUTC(); }

  // Row texts.
  static std::string PrizeAmount(const std::string& prizeUsdt);
  static std::string PrizeText(const UserMission& mission);
  static std::string TargetText(const UserMission& mission);

  bool resetPending() const { return resetTriggered; }

 private:
  Task LoadUserMissions();
  void StartLoad();
  void ApplyMissions(const std::vector<UserMission>& missions);
  void BuildRow(const UserMission& mission);
  void RemoveRows();
  void ShowListState(const std::string& text);
  void OnRowClaimClicked(int32_t missionId, int32_t isBonus, Ref<Button> claimBtn);
  // Today's hh:mm:00 UTC in microseconds since the epoch.
  int64_t TodayAtUtc(int hour, int minute) const;

  bool resetTriggered = false;
  uint64_t loadGeneration_ = 0;
  bool started_ = false;
  bool awaitingReply_ = false;
  // When the newest load was sent (UTC microseconds).
  int64_t loadSentMicros_ = 0;
};

}  // namespace kestrova
