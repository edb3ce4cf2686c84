/*
 * Drives the join popup through its buttons and checks what reaches the test server, the stored
 * balance, the log, the sounds and the screen. The fixture stores a balance, opens the list and
 * presses a card's join button; the popup then turns chosen tickets into whole entries and posts
 * only what those entries cost. A successful reply leads on to the profile refresh, the entry
 * counts, the mission report and the success popup, while a refusal leaves the join popup open
 * with a message. Held replies let a test act between the request and its answer.
 */
#include <climits>

#include "Scripts/feedback/SoundManager.h"
#include "Scripts/session/MissionReporter.h"
#include "tests/raffles/raffle_screen.h"

namespace kestrova::testing {
namespace {

// Ends in a slash so that the helpers can append a control's name.
const std::string kBox = "Canvas/JoinPopup/Box/";

// The helpers look objects up by path at each call, so they still work after a test has destroyed
// the screen and opened a new one in the same run. A pointer from Confirm() must not be kept
// across such a rebuild.
class JoinPopupTest : public RaffleScreenTest {
 protected:
  // The list with these raffles, the stored balance, and the popup opened for the first one.
  void OpenFor(int balance, json raffles, bool withProfile = false) {
    // Stored before the button press below, because the popup takes the balance when it opens.
    prefs().SetInt("ticket", balance);
    Open(ListReply(raffles), withProfile);
    // The card is chosen by its title, as the list shows its raffles in shuffled order. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(PressChild(Card(raffles[0]["name"]), "JoinBtn"));
    ASSERT_TRUE(Shown("Canvas/JoinPopup"));
  }
  std::string T(const std::string& name) { return TextOf(kBox + name); }
  Button* Confirm() { return Get<Button>(kBox + "ConfirmBtn"); }
  // The popup sounds played, leaving out the buttons' clicks.
  std::vector<std::string> PopupSounds() const {
    // Keeps the order of play, so a test can compare the whole list and notice an extra or
    // repeated sound.
    std::vector<std::string> out;
    for (const auto& p : audio.plays())
      if (p.clip != "ui_click") out.push_back(p.clip);
    return out;
  }
};

TEST_F(JoinPopupTest, OpeningShowsTheRaffleTheBalanceAndTheCost) {
  OpenFor(40, json::array({Raffle(1, "Gold", {{"ticket_cost", 3}})}));
  EXPECT_EQ(T("TitleTxt"), "Gold");
  EXPECT_EQ(T("PlayerTicketTxt"), "40");
  EXPECT_EQ(T("TicketCostInfoTxt"), "1 entry requires 3 tickets.\nUnused extra tickets will not be deducted.");
  // The count starts at zero even with 40 tickets in hand, so there are no entries yet and
  // confirming is off.
  EXPECT_EQ(T("JoinTicketCountTxt"), "0");
  EXPECT_EQ(T("ParticipationInfoTxt"), "Katılım hakkı: 0");
  EXPECT_FALSE(Confirm()->interactable);
}

// Entries are the count divided by the cost, cut to a whole number: 40 / 3 gives 13 and 7 / 3
// gives 2. Confirming needs at least one entry, so 2 tickets at a cost of 3 leave it off. A cost
// of 0 gives 0 entries instead of a division by zero, and a cost of -2 turns 10 tickets into -5
// entries.
TEST_F(JoinPopupTest, TheStepperStaysWithinZeroAndTheBalance) {
  struct Case {
    const char* what;
    int balance;
    int cost;
    std::vector<const char*> presses;
    const char* count;
    const char* entries;
    bool confirm;
    bool confirmSendsNothing = false;  // interactable, but the tickets to spend are below 1
  } cases[] = {
      {"capped at the balance", 40, 3, {"Plus100Btn"}, "40", "Katılım hakkı: 13", true},
      {"never below zero", 40, 3, {"Plus1Btn", "Plus1Btn", "Plus1Btn", "Minus5Btn"}, "0", "Katılım hakkı: 0", false},
      {"no tickets", 0, 3, {"Plus1Btn", "Plus5Btn", "Plus100Btn"}, "0", "Katılım hakkı: 0", false},
      {"every step", 1000, 1,
       {"Plus1Btn", "Plus5Btn", "Plus10Btn", "Plus50Btn", "Plus100Btn", "Minus1Btn", "Minus5Btn", "Minus10Btn"},
       "150", "Katılım hakkı: 150", true},
      {"down by fifty and a hundred", 1000, 2, {"Plus100Btn", "Plus100Btn", "Minus50Btn", "Minus100Btn"}, "50",
       "Katılım hakkı: 25", true},
      {"whole entries only", 7, 3, {"Plus5Btn", "Plus1Btn", "Plus1Btn"}, "7", "Katılım hakkı: 2", true},
      {"not enough for one entry", 40, 3, {"Plus1Btn", "Plus1Btn"}, "2", "Katılım hakkı: 0", false},
      {"cleared", 40, 3, {"Plus10Btn", "ClearBtn"}, "0", "Katılım hakkı: 0", false},
      {"free of cost", 40, 0, {"Plus10Btn"}, "10", "Katılım hakkı: 0", false},
      {"negative cost", 40, -2, {"Plus10Btn"}, "10", "Katılım hakkı: -5", false},
      // A corrupt stored balance with a corrupt cost: the quotient leaves 32 bits, the
      // spend is negative, and nothing may overflow or trap.
      {"extreme stored values", INT32_MIN, -1, {"Plus1Btn", "Minus100Btn"}, "-2147483648",
       "Katılım hakkı: 2147483648", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new screen. Destroyed objects go at the end of a frame, so the Step comes
    // before the next screen is built; otherwise path lookups could meet the old one.
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step();
    server.ClearRoutes();
    OpenFor(c.balance, json::array({Raffle(1, "Gold", {{"ticket_cost", c.cost}})}));
    for (const char* button : c.presses) ASSERT_TRUE(Press(kBox + button)) << button;
    EXPECT_EQ(T("JoinTicketCountTxt"), c.count);
    EXPECT_EQ(T("ParticipationInfoTxt"), c.entries);
    EXPECT_EQ(Confirm()->interactable, c.confirm);
    // Presses confirm only where nothing may be sent, so the server's record of joins stays empty
    // through the whole loop. Press reports whether the button could be used: false when it is
    // off, true in the extreme case, where the popup itself holds the request back.
    if (!c.confirm || c.confirmSendsNothing) {
      EXPECT_EQ(Press(kBox + "ConfirmBtn"), c.confirm);
      Settle();
      EXPECT_TRUE(server.RequestsTo(kJoin).empty());
    }
  }
}

TEST_F(JoinPopupTest, ASuccessfulJoinSpendsWholeEntriesAndRefreshesEverything) {
  // The stored email and lid come back in the forms checked below: the join sends the lid, the
  // mission report sends both.
  prefs().SetString("email", "ann@example.com");
  prefs().SetString("lid", "L-ann");
  server.On("POST", kUserData,
            Reply::Json(R"({"status":"success","message":"","balance":1.5,"ticket":40,"ref_code":"ANN1","lid":"L-ann","api_key":"k"})"));
  server.On("POST", kJoin, Reply::Json(R"({"status":"success","message":"Joined"})"));
  // The id must equal the raffle's, 5, and 14 differs from the 12 the card starts with, so the
  // refresh can be seen.
  server.On("GET", kRaffleEntries, Reply::Json(R"({"status":"success","entries":[{"id":5,"total_entries":14,"total_users":5,"max_users":0}]})"));
  server.On("POST", kProgress, Reply::Json(R"({"title":"Join a Raffle","progress":1,"target":1,"status":"completed"})"));
  engine->Build([&] { engine->CreateObject("Reporter")->AddComponent<MissionReporter>(); });
  OpenFor(7, json::array({Raffle(5, "Gold", {{"ticket_cost", 3}, {"total_entries", 12}})}), /*withProfile=*/true);
  // Forgets the requests made while the screen opened, so the counts of one below belong to the
  // join alone.
  server.ClearRequests();

  // Seven tickets at three each make two whole entries, so six are sent and one stays unspent.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Press(kBox + "Plus1Btn"));
  ASSERT_TRUE(Press(kBox + "ConfirmBtn"));
  // Turned off as soon as the request starts, so a second press cannot post the join again.
  EXPECT_FALSE(Confirm()->interactable) << "while the request is pending";
  ASSERT_TRUE(Settle());

  auto joins = server.RequestsTo(kJoin);
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0].form, (NameValues{{"raffle_id", "5"}, {"tickets", "6"}, {"lid", "L-ann"}}));
  EXPECT_EQ(joins[0].Header("X-Auth-Key"), settings.app_key);
  EXPECT_TRUE(Logged(LogLevel::Info, "✅ API Response: {\"status\":\"success\",\"message\":\"Joined\"}"));
  EXPECT_TRUE(Logged(LogLevel::Info, "🎉 Raffle joined successfully"));

  EXPECT_FALSE(Shown("Canvas/JoinPopup"));
  EXPECT_TRUE(Shown("Canvas/SuccessPopup"));
  EXPECT_EQ(TextOf("Canvas/SuccessPopup/Box/MessageTxt"), "Successfully joined \"Gold\" with 6 tickets!");
  EXPECT_EQ(PopupSounds(), std::vector<std::string>{"popup_default"});

  EXPECT_EQ(server.RequestsTo(kUserData).size(), 1u);
  // The balance is the server's 40, not the 7 held before minus the 6 spent.
  EXPECT_EQ(prefs().GetInt("ticket"), 40);
  EXPECT_EQ(TextOf("Canvas/TicketText"), "40");
  EXPECT_EQ(Child(Card("Gold"), "EntriesTxt"), "14 Entries");
  auto progress = server.RequestsTo(kProgress);
  ASSERT_EQ(progress.size(), 1u);
  // One join counts as one step of the mission, although it bought two entries.
  EXPECT_EQ(progress[0].form, (NameValues{{"lid", "L-ann"}, {"email", "ann@example.com"}, {"type", "raffle"},
                                          {"sub_type", ""}, {"amount", "1"}}));
  EXPECT_TRUE(Logged(LogLevel::Info, "Mission Join a Raffle: 1/1 (completed)"));
  EXPECT_TRUE(Confirm()->interactable);

  ASSERT_TRUE(Press("Canvas/SuccessPopup/Box/CloseBtn"));
  EXPECT_FALSE(Shown("Canvas/SuccessPopup"));
  // The next opening reads the refreshed balance.
  ASSERT_TRUE(PressChild(Card("Gold"), "JoinBtn"));
  EXPECT_EQ(T("PlayerTicketTxt"), "40");
}

// The popup's component hidden while the join is on the way (a scene that puts it on a panel
// that can be closed): the server has spent the tickets, so the reply is still handled when it
// comes; only its sound waits until the component is shown again. Nothing is sent twice.
TEST_F(JoinPopupTest, AJoinWhoseComponentWasHiddenIsStillHandled) {
  prefs().SetString("email", "ann@example.com");
  prefs().SetString("lid", "L-ann");
  // 34 is neither the 40 stored at the start nor 40 less the 3 tickets spent, so finding it later
  // proves that the refreshed profile was used.
  server.On("POST", kUserData,
            Reply::Json(R"({"status":"success","message":"","balance":1.5,"ticket":34,"ref_code":"ANN1","lid":"L-ann","api_key":"k"})"));
  server.On("POST", kJoin, Reply::Held(Reply::Json(R"({"status":"success","message":"Joined"})")));
  server.On("GET", kRaffleEntries, Reply::Json(R"({"status":"success","entries":[{"id":5,"total_entries":14,"total_users":5,"max_users":0}]})"));
  server.On("POST", kProgress, Reply::Json(R"({"title":"Join a Raffle","progress":1,"target":1,"status":"completed"})"));
  engine->Build([&] { engine->CreateObject("Reporter")->AddComponent<MissionReporter>(); });
  OpenFor(40, json::array({Raffle(5, "Gold", {{"ticket_cost", 3}})}), /*withProfile=*/true);
  server.ClearRequests();
  ASSERT_TRUE(Press(kBox + "Plus5Btn"));
  ASSERT_TRUE(Press(kBox + "ConfirmBtn"));
  // Waits until the server holds the request, so that hiding the component falls between the send
  // and the reply.
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  audio.Clear();

  GameObject* component = Object("Canvas/JoinPopupManager");
  // Switches off the object that carries the component, not the popup panel, which is a separate
  // object.
  component->SetActive(false);
  server.Release();
  // The mission report is awaited by name; its arrival shows that the reply was worked through
  // while the component was still hidden.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo(kProgress).size() == 1; }));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Shown("Canvas/SuccessPopup"));
  EXPECT_EQ(TextOf("Canvas/SuccessPopup/Box/MessageTxt"), "Successfully joined \"Gold\" with 3 tickets!");
  EXPECT_EQ(prefs().GetInt("ticket"), 34) << "the profile was refreshed";
  EXPECT_EQ(Child(Card("Gold"), "EntriesTxt"), "14 Entries");
  EXPECT_TRUE(Confirm()->interactable);
  EXPECT_TRUE(PopupSounds().empty());

  // Showing the component again must play the waiting sound once and start no request; the counts
  // below cover both.
  component->SetActive(true);
  EXPECT_EQ(PopupSounds(), std::vector<std::string>{"popup_default"});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kJoin).size(), 1u);
  EXPECT_EQ(server.RequestsTo(kProgress).size(), 1u);
  EXPECT_EQ(server.RequestsTo(kUserData).size(), 1u);
}

TEST_F(JoinPopupTest, TheSuccessTextNamesTheRequestThatWasSent) {
  prefs().SetString("lid", "L1");
  server.On("POST", kJoin, Reply::Held(Reply::Json(R"({"status":"success"})")));
  OpenFor(20, json::array({Raffle(1, "Alpha", {{"ticket_cost", 2}}), Raffle(2, "Beta", {{"ticket_cost", 1}})}));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Press(kBox + "Plus1Btn"));
  ASSERT_TRUE(Press(kBox + "ConfirmBtn"));
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));

  // While the reply is on its way the user closes the popup and opens it for another raffle.
  ASSERT_TRUE(Press(kBox + "CloseBtn"));
  // Beta now fills the popup's title, cost and count. The success text must come from what was
  // kept when Alpha's request was sent, not from the popup as it stands when the reply arrives.
  ASSERT_TRUE(PressChild(Card("Beta"), "JoinBtn"));
  ASSERT_TRUE(Press(kBox + "Plus1Btn"));
  server.Release();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kJoin)[0].Field("tickets"), "6");
  // Seven chosen at two a time: three entries, six tickets spent.
  EXPECT_EQ(TextOf("Canvas/SuccessPopup/Box/MessageTxt"), "Successfully joined \"Alpha\" with 6 tickets!");
}

// Only the exact status "success" counts, so "Success" is a refusal. Missing members and members
// of another type read as empty text, which leaves nothing after "Join failed: ". A body that is
// not a JSON object is logged as a parse error, and a failed transfer as an API error.
TEST_F(JoinPopupTest, RefusalsAndBrokenRepliesKeepThePopupOpen) {
  struct Case {
    const char* what;
    Reply reply;
    LogLevel level;
    const char* line;  // a prefix
    bool banned;
  } cases[] = {
      {"status in another case", Reply::Json(R"({"status":"Success","message":"case"})"), LogLevel::Warning,
       "⚠️ Join failed: case", false},
      {"not enough tickets", Reply::Json(R"({"status":"error","message":"Not enough tickets"})"), LogLevel::Warning,
       "⚠️ Join failed: Not enough tickets", false},
      {"no members", Reply::Json("{}"), LogLevel::Warning, "⚠️ Join failed: ", false},
      {"members of another type", Reply::Json(R"({"status":["success"],"message":7})"), LogLevel::Warning,
       "⚠️ Join failed: ", false},
      {"empty body", Reply::Text(""), LogLevel::Error, "JSON parse error: ", false},
      {"banned", Reply::Json(R"({"status":"banned","message":"x"})"), LogLevel::Warning,
       "❌ User is banned, cannot join raffle.", true},
      {"html page", Reply::Text("<html>502</html>"), LogLevel::Error, "JSON parse error: ", false},
      {"a bare array", Reply::Json("[1,2]"), LogLevel::Error, "JSON parse error: ", false},
      {"http error", Reply::Text("down", 500), LogLevel::Error, "❌ API Error: ", false},
      {"no connection", Reply::Dropped(), LogLevel::Error, "❌ API Error: ", false},
  };
  prefs().SetString("lid", "L1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step();
    server.ClearRoutes();
    // Logs and sounds are cleared for each case, or a line left by an earlier one could satisfy
    // the check.
    ClearLogs();
    audio.Clear();
    server.On("POST", kJoin, c.reply);
    OpenFor(10, json::array({Raffle(1, "Gold", {{"ticket_cost", 2}})}));
    ASSERT_TRUE(Press(kBox + "Plus5Btn"));
    ASSERT_TRUE(Press(kBox + "ConfirmBtn"));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(HasLine(c.level, c.line));
    EXPECT_TRUE(Shown("Canvas/JoinPopup"));
    EXPECT_FALSE(Shown("Canvas/SuccessPopup"));
    EXPECT_EQ(Shown("Canvas/BannedPanel"), c.banned);
    EXPECT_TRUE(Confirm()->interactable);
    // The chosen count survives a refusal, so the player can press confirm again without choosing
    // anew.
    EXPECT_EQ(T("JoinTicketCountTxt"), "5");
    // Entry counts are fetched only after a successful join; the request list is not cleared
    // between cases, so this covers the earlier ones too.
    EXPECT_TRUE(server.RequestsTo(kRaffleEntries).empty());
    EXPECT_TRUE(PopupSounds().empty());
    // The popup says what the log says; the banned panel speaks for itself.
    if (c.banned)
      EXPECT_EQ(T("JoinStatusTxt"), "");
    else
      EXPECT_EQ(T("JoinStatusTxt").rfind(c.line, 0), 0u) << T("JoinStatusTxt");
    ASSERT_TRUE(Press(kBox + "CloseBtn"));
    ASSERT_TRUE(PressChild(Card("Gold"), "JoinBtn"));
    EXPECT_EQ(T("JoinStatusTxt"), "") << "a new opening starts clean";
  }
}

TEST_F(JoinPopupTest, SuccessWithoutSoundManagerOrReporterStillCompletes) {
  prefs().SetString("lid", "L1");
  server.On("POST", kJoin, Reply::Json(R"({"status":"success"})"));
  server.On("GET", kRaffleEntries, Reply::Json(R"({"status":"success","entries":[]})"));
  OpenFor(3, json::array({Raffle(1, "Gold", {{"ticket_cost", 1}})}));
  // Removes the sound manager after the popup has opened, so the join's reply meets an instance
  // that existed earlier and is gone. The reporter was never created in this test.
  engine->Destroy(&SoundManager::Instance->gameObject());
  Step();
  ASSERT_FALSE(SoundManager::Instance);
  ASSERT_FALSE(MissionReporter::Instance);
  ASSERT_TRUE(Press(kBox + "Plus1Btn"));
  ASSERT_TRUE(Press(kBox + "ConfirmBtn"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Shown("Canvas/SuccessPopup"));
  EXPECT_EQ(TextOf("Canvas/SuccessPopup/Box/MessageTxt"), "Successfully joined \"Gold\" with 1 tickets!");
  EXPECT_TRUE(PopupSounds().empty());
  EXPECT_TRUE(server.RequestsTo(kProgress).empty());
  // The remaining steps do not depend on the two absent components: the entry counts are still
  // fetched once.
  EXPECT_EQ(server.RequestsTo(kRaffleEntries).size(), 1u);
}

}  // namespace
}  // namespace kestrova::testing
