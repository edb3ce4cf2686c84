// The daily missions list: rows and their states, prize texts, the closed window, overlapping
// loads, and the loading, empty and error states.
#include "Scripts/missions/UserMissionLoader.h"
#include "scenes/SceneKit.h"
#include "tests/missions/mission_screen.h"

namespace kestrova::testing {
namespace {

using MissionListTest = MissionScreenTest;

// Trimming stops at the decimal point: "12.340" loses one zero, "1.00" loses both and then the
// point itself, while "10" and "100" have no point and must keep their zeros. An empty amount
// stays empty.
TEST(MissionPrizeText, TrailingZerosGoOnlyAfterAPoint) {
  struct Case {
    const char* usdt;
    const char* amount;
  } cases[] = {{"0.50", "0.5"}, {"1.00", "1"},     {"0.00", "0"}, {"12.340", "12.34"},
               {"10", "10"},    {"100", "100"},    {"", ""},      {"0.125", "0.125"}};
  for (const Case& c : cases) EXPECT_EQ(UserMissionLoader::PrizeAmount(c.usdt), c.amount) << c.usdt;
  // The ticket part follows the trimmed amount on its own line, so the 0.50 must already be
  // shortened when the two are joined.
  UserMission m;
  m.prize_usdt = "0.50";
  m.prize_ticket = 3;
  EXPECT_EQ(UserMissionLoader::PrizeText(m), "0.5 USDT\n3 Tickets");
}

// Row i is compared with cases[i], so the test depends on the rows keeping the order of the reply.
// The ids start at 1, which is why row i must be titled "Mission i+1".
TEST_F(MissionListTest, RowsShowTheirMissionAndStateInReplyOrder) {
  struct Case {
    const char* status;
    int isBonus;
    bool clickable;
    bool check;  // "checkMrk" image enabled afterwards (both start enabled in the template)
    bool minus;
    Color title;
  } cases[] = {
      {"pending", 0, false, false, true, scenekit::palette::kText},
      {"completed", 0, true, false, true, scenekit::palette::kText},
      {"claimed", 1, false, true, false, UserMissionLoader::kBonusTitleColor},
      {"Completed", 2, false, true, true, scenekit::palette::kText},  // exact match only; marks as in the template
      {"done", 0, false, true, true, scenekit::palette::kText},
  };
  json list = json::array();
  int id = 1;
  for (const Case& c : cases) list.push_back(Mission(id++, c.status, {{"is_bonus", c.isBonus}}));
  // 2 of 5 differs from the 1 of 3 that Mission() fills in, so "2 / 5" can only come from this
  // mission's own fields.
  list[0]["progress_value"] = 2;
  list[0]["target_value"] = 5;
  Open(list);

  auto rows = Rows();
  // Fatal on purpose: the lines below index both rows and cases with the same i.
  ASSERT_EQ(rows.size(), std::size(cases));
  EXPECT_EQ(TextIn(rows[0], "missionTarget"), "2 / 5");
  EXPECT_EQ(TextIn(rows[0], "prizeTxt"), "0.5 USDT\n2 Tickets");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.status);
    EXPECT_EQ(TextIn(rows[i], "missionTitle"), "Mission " + std::to_string(i + 1));
    Button* claim = In<Button>(rows[i], "ClaimBtn");
    EXPECT_EQ(claim->interactable, c.clickable);
    // Counting handlers goes further than the interactable flag: a button that merely looks
    // disabled but still had a claim handler bound would fail here.
    EXPECT_EQ(claim->onClick.ListenerCount(), c.clickable ? 1u : 0u);
    EXPECT_EQ(In<Image>(rows[i], "checkMrk")->enabled(), c.check);
    EXPECT_EQ(In<Image>(rows[i], "minusMrk")->enabled(), c.minus);
    // Only is_bonus 1 gets the bonus colour. The fourth case sends 2 and must keep the normal text
    // colour.
    EXPECT_EQ(In<Text>(rows[i], "missionTitle")->color, c.title);
  }
  EXPECT_FALSE(Shown("Canvas/MissionList/LoadingPanel"));
  EXPECT_FALSE(Shown("Canvas/MissionList/ListArea/ListStateText"));
  auto sent = server.RequestsTo(kMissions);
  ASSERT_EQ(sent.size(), 1u);
  // The vector comparison fixes the order of the fields as well as their names. The referral
  // request sends the same two fields the other way round.
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"lid", "email"}));
  EXPECT_EQ(sent[0].Field("lid"), "lid-ayla");
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
}

// Two kinds of ending are told apart. A body that parses as JSON but holds no mission array counts
// as an empty list, even an object with an error status; a body that is not JSON, a 500 or a
// dropped connection shows the error text.
TEST_F(MissionListTest, ALoadThatEndsWithoutRowsTakesTheLoadingPanelAway) {
  struct Case {
    const char* what;
    Reply reply;
    const char* state;
  } cases[] = {
      {"empty array", Reply::Json("[]"), UserMissionLoader::kEmptyText},
      {"an object", Reply::Json(R"({"status":"error"})"), UserMissionLoader::kEmptyText},
      {"an HTML page", Reply::Text("<html>oops</html>"), UserMissionLoader::kErrorText},
      {"server error", Reply::Text("boom", 500), UserMissionLoader::kErrorText},
      {"dropped", Reply::Dropped(), UserMissionLoader::kErrorText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replies registered for one path can queue up, as the reopen tests rely on, so the previous
    // case's route has to go before the next one is added.
    server.ClearRoutes();
    server.On("POST", kMissions, c.reply);
    LoadScene("missionScene");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Shown("Canvas/MissionList/LoadingPanel"));
    EXPECT_TRUE(Shown("Canvas/MissionList/ListArea/ListStateText"));
    EXPECT_EQ(TextOf("Canvas/MissionList/ListArea/ListStateText"), c.state);
  }
  // Checked once after the loop, so it shows that at least one failing case wrote the line, not
  // which one.
  EXPECT_TRUE(LoggedContaining("Error fetching user missions: "));
}

// The cases sit one millisecond (1000 micros) either side of both edges. 10:46:00.000 still loads
// and 10:46:00.001 does not; 10:47:00.000 is still closed and 10:47:00.001 loads again. The start
// is therefore outside the closed window and the end inside it.
TEST_F(MissionListTest, TheListIsClosedStrictlyAfter1046AndUpTo1047) {
  struct Case {
    int h, m, s;
    int64_t micros;
    bool loads;
  } cases[] = {
      {10, 45, 59, 0, true}, {10, 46, 0, 0, true},  {10, 46, 0, 1000, false}, {10, 46, 30, 0, false},
      {10, 47, 0, 0, false}, {10, 47, 0, 1000, true}, {23, 59, 59, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.h << ":" << c.m << ":" << c.s << " +" << c.micros << "us");
    // The count below is per case, so requests from earlier cases must not remain.
    server.ClearRequests();
    server.ClearRoutes();
    // The clock has to be set before the scene loads, because the decision to send a request or
    // show the reset panel is made for the time at loading.
    SetUtc(c.h, c.m, c.s, c.micros);
    server.On("POST", kMissions, Reply::Json(json::array({Mission(1, "pending")}).dump()));
    LoadScene("missionScene");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.RequestsTo(kMissions).size(), c.loads ? 1u : 0u);
    EXPECT_EQ(Shown("Canvas/MissionList/ResetPanel"), !c.loads);
    EXPECT_EQ(Shown("Canvas/MissionList/ListArea"), c.loads);
    EXPECT_EQ(Rows().size(), c.loads ? 1u : 0u);
  }
}

TEST_F(MissionListTest, AScreenOpenAcrossTheWindowReloadsOnceAfterIt) {
  // Starting half a second early puts the later steps just past the edges: 0.6 s leads to
  // 10:46:00.1, 30 s more to 10:46:30.1 inside the window, and another 30 s to 10:47:00.1 after
  // it.
  SetUtc(10, 45, 59, 500000);
  Open(json::array({Mission(1, "pending"), Mission(2, "completed")}));
  ASSERT_EQ(Rows().size(), 2u);
  Advance(0.6);  // just after 10:46:00
  EXPECT_TRUE(Shown("Canvas/MissionList/ResetPanel"));
  EXPECT_FALSE(Shown("Canvas/MissionList/ListArea"));
  EXPECT_TRUE(HasLine(LogLevel::Info, "Daily reset zamanı geçti, görevler kapatıldı."));
  Advance(30);
  EXPECT_EQ(server.RequestsTo(kMissions).size(), 1u);  // nothing sent inside the window
  Advance(30);  // just after 10:47:00
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(HasLine(LogLevel::Info, "Grace süresi bitti, panel kapandı. Yeni görevler yüklenebilir."));
  EXPECT_FALSE(Shown("Canvas/MissionList/ResetPanel"));
  EXPECT_TRUE(Shown("Canvas/MissionList/ListArea"));
  // One request from opening the screen and one from the reload. A loader that reloaded on each
  // frame after the window would exceed two.
  EXPECT_EQ(server.RequestsTo(kMissions).size(), 2u);
  Step();
  // Rows() counts live children only, so rows appended to the old ones without removing those
  // would give 4.
  EXPECT_EQ(Rows().size(), 2u);  // each mission once
  EXPECT_EQ(CountLines("Daily reset zamanı geçti, görevler kapatıldı."), 1u);
}

TEST_F(MissionListTest, OnlyTheNewestOfOverlappingLoadsIsApplied) {
  // The first load's reply is held; a second load answers at once, then the first arrives late.
  server.On("POST", kMissions, Reply::Held(Reply::Json(json::array({Mission(1, "pending"), Mission(2, "pending"),
                                                                    Mission(3, "pending")}).dump())));
  LoadScene("missionScene");
  // The first request must have reached the server before the routes are swapped, or it could be
  // given the second reply and nothing would overlap.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo(kMissions).size() == 1; }));
  server.ClearRoutes();
  server.On("POST", kMissions, Reply::Json(json::array({Mission(1, "claimed"), Mission(2, "completed")}).dump()));
  engine->FindObjectOfType<UserMissionLoader>()->UpdateMissions();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo(kMissions).size() == 2; }));
  // Frames are stepped inside the condition so that the reply can be applied to the scene while
  // the test waits. The first reply is still held at this point.
  ASSERT_TRUE(PumpUntil([&] { Step(); return Rows().size() == 2; }));
  // The outdated reply now arrives with three pending missions. If it were applied, the list would
  // have three rows and the check mark of the first would be off.
  server.Release();
  ASSERT_TRUE(Settle());
  Step();
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(TextIn(rows[0], "missionTitle"), "Mission 1");
  EXPECT_TRUE(In<Image>(rows[0], "checkMrk")->enabled());  // the newer reply's state
  EXPECT_FALSE(Shown("Canvas/MissionList/LoadingPanel"));
}

// The countdown aims at 23:59:59, not midnight, so noon gives 11:59:59 and 10:46:30 gives
// 13:13:29. At exactly 23:59:59 it reads zero; half a second later the target is that of the next
// day, 23:59:59.5 away, and the fraction is cut off.
TEST_F(MissionListTest, ACountdownToOneSecondBeforeMidnightUtc) {
  struct Case {
    int h, m, s;
    int64_t micros;
    const char* text;
  } cases[] = {
      {12, 0, 0, 0, "Reset in: 11:59:59"},
      {23, 59, 59, 0, "Reset in: 00:00:00"},
      {23, 59, 59, 500000, "Reset in: 23:59:59"},
      {0, 0, 0, 0, "Reset in: 23:59:59"},
      {10, 46, 30, 0, "Reset in: 13:13:29"},
  };
  server.On("POST", kMissions, Reply::Json("[]"));
  LoadScene("missionScene");
  for (const Case& c : cases) {
    SetUtc(c.h, c.m, c.s, c.micros);
    // A zero step refreshes the text without moving the clock away from the time just set.
    Step(0);
    EXPECT_EQ(TextOf("Canvas/CountdownText"), c.text);
  }
}

TEST_F(MissionListTest, TheIntroPopupShowsUntilClosedOnce) {
  // The fixture stores this key as 1 to keep the popup out of the other tests. Deleting it
  // restores the state of a first visit.
  prefs().DeleteKey("dailyMissionPopupShown");
  Open(json::array());
  EXPECT_TRUE(Shown("Canvas/DailyMissionPopup"));
  Open(json::array());
  EXPECT_TRUE(Shown("Canvas/DailyMissionPopup"));  // still, until closed
  ASSERT_TRUE(Press("Canvas/DailyMissionPopup/Box/CloseButton"));
  EXPECT_FALSE(Shown("Canvas/DailyMissionPopup"));
  // Pressing the close button is what stores the key. Opening the scene twice above did not, which
  // is why the popup was still there the second time.
  EXPECT_EQ(prefs().GetInt("dailyMissionPopupShown"), 1);
  Open(json::array());
  EXPECT_FALSE(Shown("Canvas/DailyMissionPopup"));
}

}  // namespace
}  // namespace kestrova::testing
