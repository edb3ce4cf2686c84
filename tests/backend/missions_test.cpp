// update_progress.php: counting toward the day's missions.
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

class MissionTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    user_ = AddUser("player@example.com");
    // The missions have targets of 3, 50 and 2. The two minigame missions share a type and differ
    // by sub-type, so a report that matched on type alone could count toward the wrong one.
    watch_ = *server_->store().AddMission({"watch_ad", "", "Watch 3 Ads", "", 3, 50000, 2, false});
    coin_ = *server_->store().AddMission({"minigame", "Coin", "Collect 50 Coins", "", 50, 0, 1, false});
    play_ = *server_->store().AddMission({"minigame", "Play Minigame", "Play Twice", "", 2, 0, 1, false});
  }

  // Always sends the lid and email of the same user. A test that needs a mismatched pair has to
  // call Post itself. The amount is text because it travels as a form field.
  Reply Report(const std::string& type, const std::string& sub, const std::string& amount) {
    return Post("update_progress.php",
                {{"lid", user_.lid}, {"email", user_.email}, {"type", type}, {"sub_type", sub}, {"amount", amount}});
  }

  UserRecord user_;
  int64_t watch_ = 0, coin_ = 0, play_ = 0;
};

TEST_F(MissionTest, EventsAddUpToTheTargetAndComplete) {
  // The steps share one user and run in order, so each expected progress is the running total of
  // its mission and not the effect of one event. Moving or removing a step changes the ones after
  // it.
  struct Step {
    const char* type;
    const char* sub;
    const char* amount;
    int64_t mission;
    int64_t progress;
    const char* status;
  } steps[] = {
      {"watch_ad", "", "1", watch_, 1, "pending"},
      {"watch_ad", "", "1", watch_, 2, "pending"},
      {"watch_ad", "", "1", watch_, 3, "completed"},
      {"watch_ad", "", "1", watch_, 3, "completed"},  // capped at the target
      {"minigame", "Coin", "0", coin_, 0, "pending"},  // amount 0 is a normal event
      {"minigame", "Coin", "-20", coin_, 0, "pending"},  // clamped to 0
      {"minigame", "Coin", "49", coin_, 49, "pending"},
      {"minigame", "Coin", "999999", coin_, 50, "completed"},
      {"minigame", "Play Minigame", "1", play_, 1, "pending"},
  };
  // After -20 the next 49 gives exactly 49, so the clamped event leaves no debt behind. Then 49 +
  // 999999 stops at the target of 50.
  for (const Step& s : steps) {
    Reply r = Report(s.type, s.sub, s.amount);
    ASSERT_EQ(r.status, 200);
    json j = r.Json();
    // Set only after the reply is known, so that a failure below shows the event together with the
    // body it got.
    SCOPED_TRACE(std::string(s.type) + "/" + s.sub + " " + s.amount + " -> " + r.body);
    EXPECT_EQ(j["mission_id"], s.mission);
    EXPECT_TRUE(j["type"].is_string());
    EXPECT_TRUE(j["title"].is_string());
    // The type is checked separately because the json comparison treats 3 and 3.0 as equal, so the
    // value check alone would let a fraction format through.
    EXPECT_TRUE(j["progress"].is_number_integer());
    EXPECT_EQ(j["progress"], s.progress);
    EXPECT_TRUE(j["target"].is_number_integer());
    EXPECT_EQ(j["status"], s.status);
  }
}

TEST_F(MissionTest, UnmatchedEventsAndUnknownPairs) {
  // A sub-type must match exactly; an empty one matches only missions without a sub-type.
  EXPECT_EQ(Report("minigame", "", "1").Json(), json({{"status", "no_mission"}}));
  // No mission of this type exists at all, and the answer is the same as for a sub-type that does
  // not match.
  EXPECT_EQ(Report("raffle", "", "1").Json(), json({{"status", "no_mission"}}));
  // The reverse of the first check: the mission has no sub-type, so an event that names one does
  // not count toward it.
  EXPECT_EQ(Report("watch_ad", "coin", "1").Json(), json({{"status", "no_mission"}}));
  // A real lid with an email that is not its own. The event itself would match a mission, so only
  // the pair can be what refuses it.
  Reply wrong = Post("update_progress.php", {{"lid", user_.lid},
                                             {"email", "other@example.com"},
                                             {"type", "watch_ad"},
                                             {"sub_type", ""},
                                             {"amount", "1"}});
  // This refusal is carried in the body: the HTTP status stays 200, so a caller has to read the
  // status member.
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.Json()["status"], "error");
  // Read from the store and not from a reply, to show that neither the mismatched pair nor the
  // wrong sub-type was counted.
  EXPECT_EQ(server_->store().GetMissionState(user_.lid, watch_, now_)->progress, 0);
}

TEST_F(MissionTest, ProgressStartsAgainOnTheNextMissionDay) {
  Report("watch_ad", "", "2");
  // The mission day turns at 10:46:30 UTC; the test clock starts at 12:00.
  now_ += 22 * 3600;  // 10:00 next day: still the same mission day
  // An event of amount 0 reads the progress without changing it.
  EXPECT_EQ(Report("watch_ad", "", "0").Json()["progress"], 2);
  now_ += 3600;  // 11:00: a new day
  // 1 and not 3: the two counted on the day before are no longer part of the progress.
  EXPECT_EQ(Report("watch_ad", "", "1").Json()["progress"], 1);
}

}  // namespace
}  // namespace kestrova::backend::testing
