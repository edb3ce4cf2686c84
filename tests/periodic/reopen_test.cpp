// The periodic raffles closed while they wait and opened again: hiding an object stops its
// components' tasks and drops the replies they waited for, yet the screen opened again works.
// The home scene's periodic screen as the scene builds it, and the split form's components.
#include "tests/periodic/periodic_fixture.h"

#include <functional>

#include "scenes/Scenes.h"

namespace kestrova::testing {
namespace {

const std::string kScreen = "Canvas/PeriodicRaffles";
const std::string kRows = kScreen + "/RafflePanel/";

class ReopenTest : public PeriodicTest {
 protected:
  ReopenTest() {
    prefs().SetString("email", "ayla@example.com");
    prefs().SetString("lid", "lid-7");
    prefs().SetInt("ticket", 3);
  }
  // Replies of a server with 150 users and a daily raffle 90 s from its end; a route given a
  // held reply first answers its first request with it.
  void Script(const std::string& heldPath = "", bool holdFirst = true) {
    const std::string keyed = Keyed({{"daily", {{"id", 41}, {"end_time", EndIn(90)}}}});
    auto route = [&](const char* method, const char* path, const std::string& body) {
      if (heldPath == path) {
        // The start-up sync of the scene reads the raffles first: it is not the one held.
        if (!holdFirst) server.On(method, path, Reply::Json(body));
        server.On(method, path, Reply::Held(Reply::Json(body)));
      }
      server.On(method, path, Reply::Json(body));
    };
    route("GET", kUserCount, R"({"user_count":150})");
    route("GET", kActive, keyed);
    route("GET", kEntries, R"({"raffles":[{"type":"daily","total_entries":5}]})");
    route("POST", kJoinPeriodic, R"({"status":"success"})");
    route("POST", kProfile, R"({"status":"success","ticket":1,"balance":0,"lid":"lid-7","api_key":"k"})");
  }
  // The home scene's periodic screen, closed, with a profile and a sound manager; the start-up
  // sync of the scene has run.
  void BuildScreen() {
    engine->Build([&] {
      AddSoundsAndProfile(true);
      Button* open = scenes::AddPeriodicRafflesButton(*engine, Canvas());
      scenes::AddPeriodicRaffles(*engine, Canvas(), open);
    });
    Step(0);
  }
  void Open() { ASSERT_TRUE(Press("Canvas/PeriodicRafflesButton")); }
  void Close() { ASSERT_TRUE(Press(kScreen + "/CloseBtn")); }
  void WaitHeld() { ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; })); }
  // A held reply answered while its screen is closed: it arrives and is dropped with its task.
  void ReleaseWhileClosed() {
    server.Release();
    ASSERT_TRUE(Settle());
  }
  void SettleTwice() {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    Step(0);
  }
  std::string DailyState() {
    std::string s;
    if (Shown(kRows + "DailyRow/TimerTxt")) s += "timer " + TextOf(kRows + "DailyRow/TimerTxt");
    if (Shown(kRows + "DailyRow/JoinBtn")) s += " join";
    if (Shown(kRows + "DailyRow/FinalCountdown")) s += "final " + TextOf(kRows + "DailyRow/FinalCountdown/Text");
    if (Shown(kRows + "DailyRow/WaitingTxt")) s += "waiting";
    return s;
  }
  void JoinDailyWithOneTicket() {
    ASSERT_TRUE(Press(kRows + "DailyRow/JoinBtn"));
    ASSERT_TRUE(Press(kScreen + "/JoinPopup/Box/PlusBtn"));
    ASSERT_TRUE(Press(kScreen + "/JoinPopup/Box/ParticipateBtn"));
    ASSERT_TRUE(Press(kScreen + "/ConfirmPopup/Box/ConfirmBtn"));
  }
  Button* UpdateButton() { return Get<Button>(kRows + "UpdateBtn"); }
};

// Each case brings the screen to the moment it is closed, lets time or a reply pass while it is
// closed, opens it again and looks at what works; then the refresh button must still fetch.
TEST_F(ReopenTest, ThePeriodicScreenWorksWhenOpenedAgain) {
  struct Case {
    const char* what;
    std::string held;  // the route whose first request is held ("" for none)
    bool holdFirst;    // the first request of that route, or the second
    std::function<void()> beforeClose;
    std::function<void()> whileClosed;
    std::function<void()> afterReopen;
  } cases[] = {
      {"closed while it fetches the user count", kUserCount, true, [&] { WaitHeld(); },
       [&] {
         ReleaseWhileClosed();
         EXPECT_EQ(Requests(kActive), 1u) << "only the scene's start-up sync";
       },
       [&] {
         EXPECT_EQ(Requests(kUserCount), 2u);
         EXPECT_FALSE(Shown(kScreen + "/LoadingPanel"));
         EXPECT_TRUE(Shown(kScreen + "/RafflePanel"));
         EXPECT_EQ(DailyState(), "timer 00:01:30 join");
         EXPECT_EQ(TextOf(kRows + "DailyRow/EntryTxt"), "(5 participated)");
       }},
      {"closed while it syncs", kActive, false, [&] { WaitHeld(); }, [&] { ReleaseWhileClosed(); },
       [&] {
         EXPECT_EQ(Requests(kUserCount), 1u) << "the gate had opened: only the sync runs again";
         EXPECT_EQ(Requests(kActive), 3u);
         EXPECT_FALSE(Shown(kScreen + "/LoadingPanel"));
         EXPECT_EQ(DailyState(), "timer 00:01:30 join");
       }},
      {"closed while the sync's entry counts come", kEntries, false, [&] { WaitHeld(); },
       [&] {
         ReleaseWhileClosed();
         Get<Text>(kRows + "DailyRow/EntryTxt")->text = "";
       },
       [&] { EXPECT_EQ(TextOf(kRows + "DailyRow/EntryTxt"), "(5 participated)"); }},
      {"closed for 30 s of the update cooldown", "", true,
       [&] {
         SettleTwice();
         ASSERT_TRUE(Press(kRows + "UpdateBtn"));
         EXPECT_FALSE(UpdateButton()->interactable);
       },
       [&] { Advance(30); },
       [&] {
         EXPECT_FALSE(UpdateButton()->interactable);
         Advance(29.9);
         EXPECT_FALSE(UpdateButton()->interactable);
         Advance(0.2);
         EXPECT_TRUE(UpdateButton()->interactable) << "60 s after the press";
       }},
      {"closed past the update cooldown", "", true,
       [&] {
         SettleTwice();
         ASSERT_TRUE(Press(kRows + "UpdateBtn"));
       },
       [&] { Advance(70); },
       [&] {
         EXPECT_TRUE(UpdateButton()->interactable);
         server.ClearRequests();
         ASSERT_TRUE(Press(kRows + "UpdateBtn"));
         ASSERT_TRUE(Settle());
         EXPECT_EQ(Requests(kEntries), 1u);
       }},
      {"closed mid-countdown", "", true,
       [&] {
         SettleTwice();
         EXPECT_TRUE(Shown(kRows + "DailyRow/JoinBtn"));
       },
       [&] { Advance(40.5); },
       [&] { EXPECT_EQ(DailyState(), "final 50s"); }},
      {"closed during a join", kJoinPeriodic, true,
       [&] {
         SettleTwice();
         JoinDailyWithOneTicket();
         WaitHeld();
         audio.Clear();
       },
       [&] {
         const size_t profiles = Requests(kProfile), entries = Requests(kEntries);
         server.Release();
         ASSERT_TRUE(PumpUntil([&] { return Requests(kProfile) > profiles; }));
         ASSERT_TRUE(Settle());
         EXPECT_EQ(Requests(kProfile), profiles + 1) << "the tickets are spent: the profile follows at once";
         EXPECT_EQ(prefs().GetInt("ticket"), 1);
         EXPECT_TRUE(PopupSounds().empty()) << "nothing sounds while the screen is closed";
         EXPECT_EQ(Requests(kEntries), entries);
         server.ClearRequests();
       },
       [&] {
         EXPECT_TRUE(Shown(kScreen + "/ResultBox"));
         EXPECT_EQ(TextOf(kScreen + "/ResultBox/Box/ResultTxt"), "Joined Raffle Successfully!");
         EXPECT_EQ(PopupSounds(), std::vector<std::string>{"popup_default"});
         EXPECT_EQ(Requests(kEntries), 1u) << "the counts follow the join";
         EXPECT_EQ(Requests(kJoinPeriodic), 0u) << "the join is not sent again";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    prefs().DeleteAll();
    prefs().SetString("email", "ayla@example.com");
    prefs().SetString("lid", "lid-7");
    prefs().SetInt("ticket", 3);
    Script(c.held, c.holdFirst);
    BuildScreen();
    ASSERT_TRUE(Settle());
    Open();
    c.beforeClose();
    if (::testing::Test::HasFatalFailure()) return;
    Close();
    EXPECT_FALSE(Shown(kScreen));
    c.whileClosed();
    if (::testing::Test::HasFatalFailure()) return;
    Open();
    SettleTwice();
    c.afterReopen();
    if (::testing::Test::HasFatalFailure()) return;
    // The screen still makes requests when asked.
    server.ClearRequests();
    ASSERT_TRUE(Press(kRows + "RefreshBtn"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Requests(kEntries), 1u);
  }
}

// The split form's components, each on an object of its own hidden while its request is on the
// way; shown again, each asks again and shows the reply.
TEST_F(ReopenTest, TheSplitFormAsksAgainWhatHidingCutOff) {
  struct Case {
    const char* what;
    const char* held;
    std::function<Component*()> build;
    std::function<void()> check;
  } cases[] = {
      {"the timer's user count", kUserCount, [&]() -> Component* { return BuildTimer(); },
       [&] {
         EXPECT_FALSE(On(daily.lock));
         EXPECT_EQ(daily.timer->text, "00:01:30");
         EXPECT_TRUE(On(daily.join));
       }},
      {"the unlock texts' user count", kUserCount,
       [&]() -> Component* { return BuildCountController(); },
       [&] {
         auto* cc = engine->FindObjectOfType<CountController>();
         EXPECT_EQ(cc->dailyInfoText->text, "Daily raffle is now unlocked!");
         EXPECT_TRUE(cc->dailyButton->interactable);
       }},
      {"the start-up sync", kActive, [&]() -> Component* { return BuildCheckRaffles(); },
       [&] {
         EXPECT_EQ(prefs().GetString("raffle_daily_id"), "41");
         EXPECT_EQ(engine->FindObjectOfType<CheckRaffles>()->dailyEntryText->text, "(5 participated)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    prefs().DeleteAll();
    prefs().SetString("raffle_daily_id", "41");
    prefs().SetString("raffle_daily_end", EndIn(90));
    Script(c.held);
    Component* component = c.build();
    WaitHeld();
    if (::testing::Test::HasFatalFailure()) return;
    GameObject& object = component->gameObject();
    object.SetActive(false);
    ReleaseWhileClosed();
    const size_t asked = Requests(c.held);
    object.SetActive(true);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    Step(0);
    EXPECT_EQ(Requests(c.held), asked + 1);
    c.check();
  }
}

// The start-up sync's poll and its update cooldown, cut off by hiding: the poll starts again
// (it was recorded as running, which would have kept any new one out), and the cooldown ends
// 60 s after the press.
TEST_F(ReopenTest, TheSyncsPollAndCooldownResumeWhenShownAgain) {
  prefs().SetString("raffle_daily_id", "40");
  prefs().SetString("raffle_daily_end", EndIn(-5));
  server.On("GET", kActive, Reply::Json("{}", 500));  // the start-up sync
  server.On("GET", kActive, Reply::Held(Reply::Json(Keyed({{"daily", {{"id", 40}, {"end_time", EndIn(-5)}}}}))));
  server.On("GET", kActive, Reply::Json(Keyed({{"daily", {{"id", 44}, {"end_time", EndIn(86400)}}}})));
  server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
  CheckRaffles* check = BuildCheckRaffles();
  WaitHeld();
  EXPECT_TRUE(check->Polling("daily"));
  check->OnUpdateEntriesClicked();
  check->gameObject().SetActive(false);
  ReleaseWhileClosed();
  Advance(30);
  check->gameObject().SetActive(true);
  ASSERT_TRUE(Settle());
  Step(0);
  EXPECT_EQ(prefs().GetString("raffle_daily_id"), "44") << "a new poll found the next raffle";
  EXPECT_FALSE(check->Polling("daily"));
  EXPECT_TRUE(check->UpdateLocked());
  Advance(30.1);
  EXPECT_FALSE(check->UpdateLocked());
  EXPECT_TRUE(check->updateButton->interactable);
}

// A raffle that ends while the scene is open starts no poll, and hiding and showing the sync's
// object is no new scene start: shown again, it polls for none.
TEST_F(ReopenTest, AReopenStartsNoPollThatHidingDidNotCutOff) {
  prefs().SetString("raffle_daily_id", "41");
  prefs().SetString("raffle_daily_end", EndIn(90));
  Script();
  CheckRaffles* check = BuildCheckRaffles();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Requests(kActive), 1u);
  Advance(120);  // the daily raffle has ended meanwhile
  check->gameObject().SetActive(false);
  check->gameObject().SetActive(true);
  ASSERT_TRUE(Settle());
  Step(0);
  EXPECT_FALSE(check->Polling("daily"));
  EXPECT_EQ(Requests(kActive), 1u);
}

}  // namespace
}  // namespace kestrova::testing
