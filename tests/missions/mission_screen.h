// The missions scene and its neighbours pointed at a scripted server, with helpers to set the
// phone's UTC clock and read the mission rows.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/ui.h"
#include "tests/support/app_fixture.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {

// Tests use the same constant to script a reply and to look up the requests sent, so a changed
// path needs changing only here.
inline constexpr const char* kMissions = "/kestrova/get_user_missions.php";
inline constexpr const char* kClaim = "/kestrova/claim_ad.php";
inline constexpr const char* kProfile = "/kestrova/get_user_data.php";
inline constexpr const char* kReport = "/kestrova/update_progress.php";
inline constexpr const char* kRewards = "/kestrova/get_user_rewards.php";
inline constexpr const char* kMark = "/kestrova/mark_rewards_checked.php";
inline constexpr const char* kReferrals = "/kestrova/get_referrals.php";

// The direct children of this object are the mission rows that Rows() collects.
inline constexpr const char* kContent = "Canvas/MissionList/ListArea/ListView/Content";

using nlohmann::json;

// Fixture that joins a signed-in user, a scripted server and a recording audio output. The
// constructor body runs after the members below are built, so the address of the server and the
// pointer to audio are valid there.
class MissionScreenTest : public AppFixture {
 protected:
  MissionScreenTest() {
    UseBackend(server.base());
    SetAudioOutput(&audio);
    prefs().SetString("email", "ayla@example.com");
    prefs().SetString("lid", "lid-ayla");
    // Marks the intro popup as already seen; the test about that popup deletes the key again.
    prefs().SetInt("dailyMissionPopupShown", 1);
  }
  // The body of a destructor runs before the members go, so the app lets go of audio while it
  // still exists.
  ~MissionScreenTest() override { SetAudioOutput(nullptr); }

  // Moves the phone's clock to hh:mm:ss plus `micros` UTC on its current day.
  void SetUtc(int h, int m, int s, int64_t micros = 0) {
    // Dividing by a day and multiplying back drops the time of day and leaves midnight UTC.
    // SetUtc(10, 46, 0, 1000) then adds 38,760 s and 1 ms. The shift is relative and negative when
    // the target lies earlier in the day.
    constexpr int64_t kDay = 86400LL * 1000000;
    const int64_t now = clock.UtcMicros();
    const int64_t target = now / kDay * kDay + (h * 3600LL + m * 60LL + s) * 1000000 + micros;
    clock.ShiftUtc(target - now);
  }

  // The two ids differ by 100, so code that mixes up user_mission_id and mission_id does not pass
  // by luck.
  static json Mission(int id, const std::string& status, json extra = json::object()) {
    json m = {{"user_mission_id", 100 + id}, {"status", status},          {"is_bonus", 0},
              {"assigned_date", "2027-01-01"}, {"mission_id", id},         {"title", "Mission " + std::to_string(id)},
              {"description", ""},           {"type", "watch_ad"},        {"target_value", 3},
              {"progress_value", 1},         {"prize_usdt", "0.50"},      {"prize_ticket", 2}};
    // Applied last, so a key in extra replaces the default of the same name or adds a new field.
    for (auto& [k, v] : extra.items()) m[k] = v;
    return m;
  }

  // Opens the missions scene with this list reply and lets its first load finish.
  void Open(const json& missions) {
    server.ClearRoutes();
    server.On("POST", kMissions, Reply::Json(missions.dump()));
    LoadScene("missionScene");
    ASSERT_TRUE(Settle());
  }

  std::vector<GameObject*> Rows() const {
    // Destroyed rows that are still listed as children are left out. A missing container gives an
    // empty list, the same as a list without rows.
    std::vector<GameObject*> out;
    if (GameObject* c = Object(kContent))
      for (GameObject* row : c->children())
        if (row->alive()) out.push_back(row);
    return out;
  }
  template <class T>
  static T* In(GameObject* row, const char* name) {
    GameObject* c = row ? row->FindChild(name) : nullptr;
    return c ? c->GetComponent<T>() : nullptr;
  }
  static std::string TextIn(GameObject* row, const char* name) {
    Text* t = In<Text>(row, name);
    return t ? t->text : "<none>";
  }
  bool HasLine(LogLevel level, const std::string& text) const { return Logged(level, text); }
  // Counts exact matches at any log level, for checks that a line was written once and not merely
  // at some time.
  size_t CountLines(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : logs())
      if (l.text == text) ++n;
    return n;
  }

  ScriptServer server;
  RecordingAudioOutput audio;
};

}  // namespace kestrova::testing
