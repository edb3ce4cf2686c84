// The missions, rewards and referrals panels closed while they wait (a request in flight, a
// countdown running, the daily closed window) and shown again: each picks its work up.
#include <functional>

#include "Scripts/missions/DailyMissionCountdown.h"
#include "Scripts/missions/ReferralHistoryManager.h"
#include "Scripts/session/MissionReporter.h"
#include "tests/missions/mission_screen.h"

namespace kestrova::testing {
namespace {

// The 45 tickets reappear in the claim case, where the summary must show them after the profile is
// fetched again.
constexpr const char* kProfileReply =
    R"({"status":"success","balance":1.5,"ticket":45,"ref_code":"AYLA","lid":"lid-ayla","api_key":"k"})";
constexpr const char* kReferralRows = "Canvas/MyRefsPopup/ReferralList/ReferralContent";

class ReopenTest : public MissionScreenTest {
 protected:
  void SetShown(const std::string& path, bool shown) {
    // The ASSERT macros can only be used in functions returning void, so the helpers here and the
    // steps of the cases return nothing.
    GameObject* o = Object(path);
    ASSERT_NE(o, nullptr) << path;
    o->SetActive(shown);
    Step();
  }
  size_t Children(const char* path) const {
    size_t n = 0;
    if (GameObject* c = Object(path))
      for (GameObject* row : c->children()) n += row->alive();
    // The bool adds 1 for a live row and 0 for a destroyed one.
    return n;
  }
  static json Referral(int i) { return {{"email", "u" + std::to_string(i) + "@x.com"}, {"ticket", i}, {"usdt", 1}}; }
};

// All cases run the same script: set up routes, open the scene, bring the panel to a point where
// it waits, close it, let something happen, show it again and check. A new case only has to supply
// those steps.
TEST_F(ReopenTest, PanelsClosedWhileTheyWaitWorkWhenShownAgain) {
  // The panel waits for the held reply; the reply comes while the panel is closed.
  const std::function<void()> untilHeld = [this] { ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; })); };
  // Settles before returning, so the reply has been delivered in full while the panel is still
  // closed.
  const std::function<void()> release = [this] {
    server.Release();
    ASSERT_TRUE(Settle());
  };
  struct Case {
    const char* what;
    const char* scene;
    const char* closed;  // the object that carries the component
    // Routes before the scene opens; the first reply the panel waits for is held.
    std::function<void()> routes;
    // Once the scene has opened: what makes the panel wait, then what happens while it is closed.
    std::function<void()> wait, whileClosed;
    std::function<void()> check;
  } cases[] = {
      {"mission list mid-load", "missionScene", "Canvas/MissionLoader",
       [this] {
         // The two replies for this path are used in turn: the held one for the first load, the
         // other for the load after reopening. Their different lengths show which was applied.
         server.On("POST", kMissions, Reply::Held(Reply::Json(json::array({Mission(1, "pending")}).dump())));
         server.On("POST", kMissions,
                     Reply::Json(json::array({Mission(1, "pending"), Mission(2, "pending")}).dump()));
       },
       untilHeld, release,
       [this] {
         ASSERT_TRUE(Settle());
         EXPECT_EQ(Rows().size(), 2u);
         EXPECT_FALSE(Shown("Canvas/MissionList/LoadingPanel"));
         EXPECT_EQ(server.RequestsTo(kMissions).size(), 2u);
       }},
      {"claim mid-request: the server credited it", "missionScene", "Canvas/ClaimManager",
       [this] {
         // The mission starts as completed because only then does its claim button take a press.
         // The second list, with the mission claimed, is for the reload after the claim.
         server.On("POST", kMissions, Reply::Json(json::array({Mission(7, "completed")}).dump()));
         server.On("POST", kMissions, Reply::Json(json::array({Mission(7, "claimed")}).dump()));
         server.On("POST", kClaim, Reply::Held(Reply::Json(R"({"status":"success","usdt":0.25,"ticket":5})")));
         server.On("POST", kProfile, Reply::Json(kProfileReply));
         server.On("POST", kReport, Reply::Json(R"({"status":"no_mission"})"));
       },
       [this] {
         ASSERT_TRUE(Settle());
         ASSERT_TRUE(In<Button>(Rows().at(0), "ClaimBtn")->Press());
         // One held reply means the claim has reached the server but the app has no answer yet,
         // which is the moment the panel gets closed.
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
       },
       [this] {
         server.Release();
         ASSERT_TRUE(Settle());
         EXPECT_EQ(server.RequestsTo(kProfile).size(), 1u);  // at start only, while closed
       },
       [this] {
         ASSERT_TRUE(Settle());
         // The log line holds a backslash and the letter n, not a line break, hence the doubled
         // backslash. The USDT amount has four decimals.
         EXPECT_TRUE(Logged(LogLevel::Info, "Claim başarılı: 5 tickets\\n0.2500 USDT"));
         // The second fetch happens only once the panel is back, so the credited balance reaches
         // the summary although the claim's answer came while it was closed.
         EXPECT_EQ(server.RequestsTo(kProfile).size(), 2u);
         EXPECT_EQ(TextOf("Canvas/Summary/TicketText"), "45");
         EXPECT_EQ(server.RequestsTo(kReport).size(), 1u);
         ASSERT_EQ(Rows().size(), 1u);
         EXPECT_TRUE(In<Image>(Rows()[0], "checkMrk")->enabled());
       }},
      {"reset countdown", "missionScene", "Canvas/Countdown",
       [this] { server.On("POST", kMissions, Reply::Json("[]")); },
       [this] { ASSERT_TRUE(Settle()); },
       [this] { Advance(3725); },
       [this] {
         // The clock moved on by 3725 s, or 1:02:05, while the countdown was closed. Comparing
         // with the text for the current time shows that it catches up and does not resume from
         // where it stopped.
         EXPECT_EQ(TextOf("Canvas/CountdownText"), DailyMissionCountdown::CountdownText(clock.UtcMicros()));
       }},
      {"closed across the daily window", "missionScene", "Canvas/MissionLoader",
       [this] {
         // The clock jumps from 10:45 to 10:48 with the panel closed, so the loader sees no frame
         // inside the window. It must still notice that the window has passed and replace mission
         // 1 with mission 2.
         SetUtc(10, 45, 0);
         server.On("POST", kMissions, Reply::Json(json::array({Mission(1, "claimed")}).dump()));
         server.On("POST", kMissions, Reply::Json(json::array({Mission(2, "pending")}).dump()));
       },
       [this] { ASSERT_TRUE(Settle()); },
       [this] { SetUtc(10, 48, 0); },
       [this] {
         ASSERT_TRUE(Settle());
         ASSERT_EQ(Rows().size(), 1u);
         EXPECT_EQ(TextIn(Rows()[0], "missionTitle"), "Mission 2");
         EXPECT_FALSE(Shown("Canvas/MissionList/ResetPanel"));
       }},
      {"rewards mid-fetch", "MainScene", "Canvas/RewardManager",
       [this] {
         // The held reply has no rewards and the next one has a single reward, so the popup can
         // only appear if reopening fetches again.
         server.On("POST", kRewards, Reply::Held(Reply::Json(R"({"status":"success","rewards":[]})")));
         server.On("POST", kRewards, Reply::Json(R"({"status":"success","rewards":[
             {"id":15,"reward_type":"ticket","source":"daily bonus","amount":10}]})"));
       },
       untilHeld, release,
       [this] {
         ASSERT_TRUE(Settle());
         EXPECT_TRUE(Shown("Canvas/RewardPopup"));
         EXPECT_EQ(TextOf("Canvas/RewardPopup/Box/PopupText"), "10 Tickets (Daily bonus)!");
       }},
      {"referrals mid-fetch", "profileScene", "Canvas/ReferralHistory",
       [this] {
         server.On("POST", kReferrals, Reply::Held(Reply::Json(json{{"status", "success"}, {"referrals", {Referral(1)}}}.dump())));
         server.On("POST", kReferrals,
                     Reply::Json(json{{"status", "success"}, {"referrals", {Referral(1), Referral(2)}}}.dump()));
       },
       untilHeld, release,
       [this] {
         ASSERT_TRUE(Settle());
         // The held reply lists one referral and the later one two, so two rows mean the new fetch
         // was used and the rows were not added together.
         EXPECT_EQ(Children(kReferralRows), 2u);
       }},
  };
  // Created once, ahead of the scenes, and expected to outlive their loading: the claim case
  // counts one progress report.
  engine->Build([&] { engine->CreateObject("Reporter")->AddComponent<MissionReporter>(); });
  Step(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The checks count requests and look for log lines, so each case has to begin without those of
    // the one before.
    server.Reset();
    ClearLogs();
    c.routes();
    LoadScene(c.scene);
    c.wait();
    SetShown(c.closed, false);
    c.whileClosed();
    SetShown(c.closed, true);
    c.check();
    // Lets outstanding work end before the next case resets the server.
    ASSERT_TRUE(Settle());
  }
}

}  // namespace
}  // namespace kestrova::testing
