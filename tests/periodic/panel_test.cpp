// The periodic raffle panel: the user-count gate, the sync, the rows' states and the new-raffle
// step, the buttons; and the split form's timer and unlock texts.
#include "tests/periodic/periodic_fixture.h"

#include "scenes/Scenes.h"

namespace kestrova::testing {
namespace {

// The tests build the split or the combined form through the fixture and then compare State() of a
// row with an exact string, so a part that is wrongly left visible fails the test as surely as a
// missing one.
class PanelTest : public PeriodicTest {
 protected:
  // The panel opened by a count of 150, with this keyed reply for its sync.
  CombinedRaffleManager* OpenPanel(const json& raffles) {
    // The replies are scripted before the build, because the component asks for the user count as
    // soon as it starts.
    server.On("GET", kUserCount, Reply::Json(R"({"user_count":150})"));
    server.On("GET", kActive, Reply::Json(Keyed(raffles)));
    server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
    CombinedRaffleManager* m = BuildCombined();
    // The requests form a chain: the count opens the gate, the raffles are fetched next and the
    // entry counts follow a successful sync. These are EXPECT, since an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Settle());
    Step(0);
    return m;
  }
  // What a row shows: "timer", "final", "waiting" or a mix, with its texts.
  static std::string State(const RowObjects& r) {
    // The parts are added in a fixed order, so a row that shows two states at once gives a text
    // like "timer 00:00:59 final 60s". A row with no part visible, as a locked one, gives the
    // empty string.
    std::string s;
    if (On(r.timer)) s += "timer " + r.timer->text;
    if (On(r.join)) s += s.empty() ? "join" : " join";
    if (On(r.finalCountdown)) s += (s.empty() ? "final " : " final ") + r.finalText->text;
    if (On(r.waiting)) s += s.empty() ? "waiting" : " waiting";
    return s;
  }
};

// The gate compares with 100 inclusively, and the message counts what is left: 100 - 99 = 1. A
// body that arrives but holds no numeric user_count is taken as 0 users, which gives 100/100.
TEST_F(PanelTest, TheUserCountGateOpensAtAHundred) {
  struct Case {
    const char* what;
    Reply reply;
    bool open;
    const char* message;
    const char* log;
  } cases[] = {
      {"99 users", Reply::Json(R"({"user_count":99})"), false, "Only 1/100 more users to go! ",
       "[RaffleManager] Kullanıcı sayısı: 99"},
      {"100 users", Reply::Json(R"({"user_count":100})"), true, "", "[RaffleManager] Kullanıcı sayısı: 100"},
      {"no count", Reply::Json(R"({"users":500})"), false, "Only 100/100 more users to go! ",
       "[RaffleManager] Kullanıcı sayısı: 0"},
      {"count as text", Reply::Json(R"({"user_count":"500"})"), false, "Only 100/100 more users to go! ",
       "[RaffleManager] Kullanıcı sayısı: 0"},
      {"an error page", Reply::Text("<html/>"), false, "Only 100/100 more users to go! ",
       "[RaffleManager] Kullanıcı sayısı: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This has to come before the routes are scripted, as it clears the server's script along with
    // its record.
    Restart();
    server.On("GET", kUserCount, c.reply);
    server.On("GET", kActive, Reply::Json(Keyed(json::object())));
    server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
    CombinedRaffleManager* m = BuildCombined();
    // The loading state is looked at before Settle, while the count is still on its way.
    EXPECT_TRUE(On(m->loadingPanel.get()));
    EXPECT_EQ(m->loadingText->text, "Loading raffles... Please wait.");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(On(m->rafflePanel.get()), c.open);
    EXPECT_EQ(On(m->lockedPanel.get()), !c.open);
    // With the gate open the expected message is the empty text the label was built with: opening
    // writes nothing there.
    EXPECT_EQ(m->lockedMessageText->text, c.message);
    EXPECT_FALSE(On(m->loadingPanel.get()));
    EXPECT_TRUE(LoggedContaining(c.log));
    // The record was cleared for this case, so the numbers are its own: a closed gate sends
    // neither the sync nor the entries request.
    EXPECT_EQ(Requests(kActive), c.open ? 1u : 0u);
    EXPECT_EQ(Requests(kEntries), c.open ? 1u : 0u);
    for (const auto& r : server.Requests()) EXPECT_FALSE(r.HasHeader("X-Auth-Key")) << r.path;
  }
}

// A failed request differs from an unusable body: the body in the test above counts as 0 users and
// locks the panel, while here neither panel is shown and the loading panel stays up with its error
// text.
TEST_F(PanelTest, AUserCountWithoutReplySaysSoAndIsAskedAgainWhenThePanelIsShownAgain) {
  struct Case {
    const char* what;
    Reply reply;
    const char* log;
  } cases[] = {
      {"a server error", Reply::Json("{}", 500), "Kullanıcı sayısı alınamadı: HTTP/1.1 500 Internal Server Error"},
      {"a dropped connection", Reply::Dropped(), "Kullanıcı sayısı alınamadı: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    const Reply failure = c.reply;
    // The handler holds its own copy of the reply and gives the failure for each request, until
    // the second handler set for this route below takes over.
    server.On("GET", kUserCount, [failure](const RecordedRequest&) { return failure; });
    server.On("GET", kActive, Reply::Json(Keyed(json::object())));
    server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
    CombinedRaffleManager* m = BuildCombined();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(LoggedContaining(c.log));
    EXPECT_FALSE(On(m->lockedPanel.get())) << "no reply is no count of users";
    EXPECT_FALSE(On(m->rafflePanel.get()));
    EXPECT_TRUE(On(m->loadingPanel.get()));
    EXPECT_EQ(m->loadingText->text, "Could not load. Please try again later.");

    // The server answers again; the panel shown again asks again and opens.
    server.On("GET", kUserCount, [](const RecordedRequest&) { return Reply::Json(R"({"user_count":150})"); });
    // The component sits on an object beside the panels, not above them, so this toggle stops and
    // restarts the component without touching the panels' own flags.
    m->gameObject().SetActive(false);
    m->gameObject().SetActive(true);
    EXPECT_EQ(m->loadingText->text, "Loading raffles... Please wait.");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    // One failed request and one after the reopening: the panel did not retry by itself in
    // between.
    EXPECT_EQ(Requests(kUserCount), 2u);
    EXPECT_TRUE(On(m->rafflePanel.get()));
    EXPECT_FALSE(On(m->lockedPanel.get()));
    EXPECT_FALSE(On(m->loadingPanel.get()));
  }
}

// The sync reply names only the daily raffle. Raffles missing from a reply keep what is stored for
// them, so the weekly row must count from the two keys set here.
TEST_F(PanelTest, TheSyncStoresOnceAndAFailedOneKeepsTheStoredCopy) {
  prefs().SetString("raffle_weekly_id", "30");
  prefs().SetString("raffle_weekly_end", EndIn(7200));
  CombinedRaffleManager* m = OpenPanel({{"daily", {{"id", 41}, {"end_time", EndIn(90)}}}});
  EXPECT_EQ(prefs().GetString("raffle_daily_id"), "41");
  EXPECT_EQ(State(daily), "timer 00:01:30 join");
  EXPECT_EQ(State(weekly), "timer 02:00:00 join");  // from the copy stored before
  EXPECT_EQ(State(monthly), "waiting");             // nothing stored
  EXPECT_EQ(Requests(kEntries), 1u);

  // Restart leaves the preferences and the clock alone, so the daily end stored by the first half
  // is still 90 s away.
  Restart();
  server.On("GET", kUserCount, Reply::Json(R"({"user_count":150})"));
  server.On("GET", kActive, Reply::Dropped());
  m = BuildCombined();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Settle());
  Step(0);
  EXPECT_EQ(m->loadingText->text, "Failed to load raffles.");
  EXPECT_FALSE(On(m->loadingPanel.get()));
  EXPECT_TRUE(LoggedContaining("Failed to fetch raffles: "));
  // The entry counts are asked for only after a sync that succeeded, so this route needs no script
  // here.
  EXPECT_EQ(Requests(kEntries), 0u);
  EXPECT_EQ(State(daily), "timer 00:01:30 join");  // the countdown goes on from the stored copy
}

TEST_F(PanelTest, ARowCountsDownThroughItsFinalMinuteToItsEnd) {
  // The weekly end shows that hours are not wrapped into days: 8 * 24 = 192.
  OpenPanel({{"daily", {{"id", 41}, {"end_time", EndIn(90)}}},
             {"weekly", {{"id", 42}, {"end_time", EndIn(8 * 86400)}}},
             {"monthly", {{"id", 43}, {"end_time", "soon"}}}});
  EXPECT_EQ(State(daily), "timer 00:01:30 join");
  EXPECT_EQ(State(weekly), "timer 192:00:00 join");
  EXPECT_EQ(State(monthly), "waiting");  // an unreadable end has passed
  // The advances add up. The daily raffle has 89.5 s left after the first, then 59.9, 59.6, 0.7
  // and -0.1. The timer drops the fraction (89.5 shows 00:01:29), while the final minute shows
  // 59.9 as 60s and 0.7 as 1s, so it does not read 0s before the row turns to waiting.
  struct Phase {
    double advance;
    const char* daily;
  } phases[] = {
      {0.5, "timer 00:01:29 join"}, {29.6, "final 60s"}, {0.3, "final 60s"}, {58.9, "final 1s"},
      {0.8, "waiting"},            {100, "waiting"},
  };
  for (const auto& s : phases) {
    Advance(s.advance);
    EXPECT_EQ(State(daily), s.daily) << "after " << s.advance;
  }
  EXPECT_EQ(prefs().GetString("last_known_raffle_id_daily"), "");  // the sync loaded the id itself

  // A new raffle stored meanwhile (by a poll) is taken up on the next frame.
  prefs().SetString("raffle_daily_id", "44");
  // The phases took 190.1 s, so the clock stands 0.1 s past a whole second and the text loses that
  // tenth: 3600.9 s are left, shown as 01:00:00. An offset of 3600 would leave 3599.9 and show
  // 00:59:59.
  prefs().SetString("raffle_daily_end", EndIn(3601));  // whole seconds in the text
  Step(0);
  EXPECT_EQ(State(daily), "timer 01:00:00 join");
  EXPECT_EQ(prefs().GetString("last_known_raffle_id_daily"), "44");
}

// The thresholds compare the exact time left: 60 s is the final minute, 0 s is ended.
TEST_F(PanelTest, ExactlySixtySecondsLeftShowTheFinalCountdown) {
  const std::pair<double, const char*> cases[] = {
      {61, "timer 00:01:01 join"}, {60, "final 60s"}, {1, "final 1s"}, {0, "waiting"}};
  for (const auto& [left, shown] : cases) {
    SCOPED_TRACE(left);
    Restart();
    // The clock stands on a whole second, so the stored end leaves exactly `left` seconds.
    ASSERT_EQ(clock.UtcMicros() % 1000000, 0);
    OpenPanel({{"daily", {{"id", 41}, {"end_time", EndIn(left)}}}});
    // The stored text is read back to the microsecond first, so a failure of the State check below
    // points at the threshold and not at the conversion.
    ASSERT_EQ(ReadServerDateTime(prefs().GetString("raffle_daily_end")), clock.UtcMicros() + int64_t(left * 1e6));
    EXPECT_EQ(State(daily), shown);
  }
}

TEST_F(PanelTest, AHiddenPanelChangesNoRowAndWritesNoKey) {
  CombinedRaffleManager* m = OpenPanel({{"daily", {{"id", 41}, {"end_time", EndIn(90)}}}});
  // Only the panel is hidden. The component's own object stays active and goes on getting frames,
  // so it is the component that has to leave the rows alone.
  m->rafflePanel->SetActive(false);
  prefs().SetString("raffle_daily_id", "50");
  // 120 s is past the 90 s the raffle had left, and the stored id has changed from 41 to 50: a
  // visible panel would have changed the row and written the last known id.
  Advance(120);
  EXPECT_EQ(daily.timer->text, "00:01:30");
  EXPECT_EQ(prefs().GetString("last_known_raffle_id_daily"), "");
}

TEST_F(PanelTest, UpdateHasACooldownAndRefreshNeedsTheNetwork) {
  CombinedRaffleManager* m = OpenPanel(json::object());
  server.ClearRequests();
  m->OnUpdateEntriesClicked();
  EXPECT_FALSE(m->updateButton->interactable);
  Advance(30);
  // The handler is called directly, past the disabled button, so this shows that the cooldown is
  // also kept by the handler. 30 s into the 60 s the click sends nothing.
  m->OnUpdateEntriesClicked();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kEntries), 1u);
  // 30 + 30.1 = 60.1 s after the first click, just past the cooldown.
  Advance(30.1);
  EXPECT_TRUE(m->updateButton->interactable);

  m->OnRefreshEntriesButtonClicked();
  m->OnRefreshEntriesButtonClicked();
  ASSERT_TRUE(Settle());
  // The record was not cleared in between: one request from the update and two from the refresh
  // clicks.
  EXPECT_EQ(Requests(kEntries), 3u);  // no cooldown on refresh
  device->SetOffline();
  m->OnRefreshEntriesButtonClicked();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kEntries), 3u);
  EXPECT_TRUE(Logged(LogLevel::Warning, "No internet connection."));
  EXPECT_TRUE(m->updateButton->interactable);
}

TEST_F(PanelTest, InviteHandsOverToTheProfileScene) {
  // The scenes must be known to the engine before the click, which asks for one of them by name.
  scenes::RegisterScenes(*engine);
  CombinedRaffleManager* m = OpenPanel(json::object());
  m->OnInviteButtonClicked();
  // The scene changes in the next frame. The preference outlives the change and carries the invite
  // request over.
  Step(0);
  EXPECT_EQ(prefs().GetInt("TriggerInviteAction"), 1);
  EXPECT_EQ(engine->activeSceneName(), "ProfileScene");
}

TEST_F(PanelTest, TheSplitTimerLocksDailyAndWeeklyBelowAHundredUsers) {
  prefs().SetString("raffle_daily_id", "41");
  prefs().SetString("raffle_daily_end", EndIn(3600.5));
  prefs().SetString("raffle_monthly_id", "43");
  prefs().SetString("raffle_monthly_end", EndIn(45));
  prefs().SetString("last_known_raffle_id_daily", "41");  // known from an earlier run
  // The reply is held back so that the frames before the count arrives can be looked at.
  server.On("GET", kUserCount, Reply::Held(Reply::Json(R"({"user_count":50})")));
  BuildTimer();
  // Before the count arrives: locked with a count of 0.
  Step(0);
  const char* lock0 = "This raffle will unlock when 100 users join. Current: 0/100";
  EXPECT_EQ(daily.lock->text, lock0);
  EXPECT_TRUE(On(daily.lock));
  EXPECT_EQ(State(daily), "");
  EXPECT_FALSE(On(daily.entries));
  EXPECT_EQ(State(monthly), "final 45s");  // never locked
  EXPECT_EQ(prefs().GetString("last_known_raffle_id_monthly"), "43");  // copied at start
  // The request must have reached the server before Release, or there would be no held reply to
  // let go.
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  server.Release();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(weekly.lock->text, "This raffle will unlock when 100 users join. Current: 50/100");
  EXPECT_TRUE(Logged(LogLevel::Info, "Current User Count: 50"));

  // The same timer with 120 users: the known daily raffle takes no new-raffle step, so the entry
  // label its first, locked frame hid stays hidden while counting and shows in the final minute.
  Restart();
  server.On("GET", kUserCount, Reply::Json(R"({"user_count":120})"));
  BuildTimer();
  ASSERT_TRUE(Settle());
  Step(0);
  EXPECT_FALSE(On(daily.lock));
  EXPECT_EQ(State(daily), "timer 01:00:00 join");
  EXPECT_FALSE(On(daily.entries));  // hidden by the locked first frame, not shown while counting
  EXPECT_EQ(State(weekly), "waiting");
  EXPECT_TRUE(On(weekly.entries));
  // 3600 - 3560 = 40 s are left, inside the final minute.
  Step(3560);
  EXPECT_TRUE(State(daily).starts_with("final ")) << State(daily);
  EXPECT_TRUE(On(daily.entries));
}

// A failed request changes nothing: the labels, the buttons and the counters stay as the scene had
// them, which is why the last case expects "scene text" and a visible daily button.
TEST_F(PanelTest, TheUnlockTextsFollowTheCountAndTheWeeklyButtonShowsWhenUnlocked) {
  struct Case {
    const char* reply;
    int status;
    const char* dailyInfo;
    const char* weeklyInfo;
    bool shown, interactable, countersShown;
  } cases[] = {
      {R"({"user_count":120})", 200, "Daily raffle is now unlocked!", "Weekly raffle is now unlocked!", true, true, true},
      {R"({"user_count":50})", 200, "Daily raffle will unlock after 100 users join. Current: 50/100",
       "Weekly raffle will unlock after 100 users join. Current: 50/100", false, false, false},
      {"{}", 500, "scene text", "scene text", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Restart();
    server.On("GET", kUserCount, Reply::Json(c.reply, c.status));
    // The weekly button starts hidden, so it can be visible only if the component itself showed
    // it.
    CountController* cc = BuildCountController(/*weeklyHidden=*/true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cc->dailyInfoText->text, c.dailyInfo);
    EXPECT_EQ(cc->weeklyInfoText->text, c.weeklyInfo);
    EXPECT_EQ(On(cc->dailyButton.get()), c.shown);
    EXPECT_EQ(cc->dailyButton->interactable, c.interactable);
    EXPECT_EQ(cc->weeklyButton->interactable, c.interactable);
    EXPECT_EQ(On(cc->weeklyButton.get()), c.status == 200 && c.shown);  // hidden by the scene otherwise
    EXPECT_EQ(On(cc->dailyCounterText.get()), c.countersShown);
    // Only the visibility of a counter follows the unlock; its text is left as built.
    EXPECT_EQ(cc->dailyCounterText->text, "7");
  }
}

}  // namespace
}  // namespace kestrova::testing
