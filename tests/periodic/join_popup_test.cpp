// The periodic raffles' join popup: opening, the stepper, the one count it sends, the
// confirmation and the outcomes of the join.
#include "tests/periodic/periodic_fixture.h"

namespace kestrova::testing {
namespace {

// Stores the email and lid before any popup is built, because the join form sends both.
class ParticipationTest : public PeriodicTest {
 protected:
  ParticipationTest() {
    prefs().SetString("email", "ayla@example.com");
    prefs().SetString("lid", "lid-7");
  }
  // The tickets and the raffle id are stored before JoinDailyRaffle() runs, since the popup opens
  // from these stored values. Without a profile the popup has nothing to refresh after a join.
  RaffleParticipationUI* OpenWith(int tickets, const std::string& storedId = "17", bool withProfile = false) {
    prefs().SetInt("ticket", tickets);
    prefs().SetString("raffle_daily_id", storedId);
    RaffleParticipationUI* p = BuildPopup(withProfile);
    p->JoinDailyRaffle();
    return p;
  }
  Button* Participate(RaffleParticipationUI* p) { return p->participateButton.get(); }
  std::string Field(RaffleParticipationUI* p) { return p->ticketAmountInputField->text(); }
};

TEST_F(ParticipationTest, TheStoredIdOpensThePopupOnlyWhenItIsAWholeNumber) {
  // -1 marks a text that must not open the popup. Spaces around the number are accepted, 17.5 is
  // refused instead of being cut to 17, and 99999999999 does not fit a 32-bit int.
  const std::pair<const char*, int> cases[] = {{"17", 17}, {" 17 ", 17}, {"", -1}, {"abc", -1}, {"17.5", -1},
                                               {"99999999999", -1}};
  for (const auto& [stored, id] : cases) {
    SCOPED_TRACE(stored);
    // Without a fresh start, the panel opened by an earlier row could still be on when a bad id is
    // tried.
    Restart();
    RaffleParticipationUI* p = OpenWith(4, stored);
    EXPECT_EQ(On(p->rafflePanel.get()), id >= 0);
    if (id >= 0) { EXPECT_EQ(p->RaffleId(), id); }
  }
  // Each row opens its own type's raffle.
  Restart();
  prefs().SetString("raffle_weekly_id", "21");
  prefs().SetString("raffle_monthly_id", "31");
  RaffleParticipationUI* p = BuildPopup(false);
  p->JoinWeeklyRaffle();
  EXPECT_EQ(p->RaffleId(), 21);
  // The popup is still open for the weekly raffle, and the new id must replace the old one.
  p->JoinMonthlyRaffle();
  EXPECT_EQ(p->RaffleId(), 31);
}

TEST_F(ParticipationTest, TheStepperStaysWithinZeroAndTheStoredTickets) {
  struct Case {
    const char* what;
    int tickets;
    std::vector<int> presses;  // +1 or -1
    const char* field;
    bool participate;
  } cases[] = {
      {"no tickets", 0, {1, 1}, "0", false},
      {"capped at three", 3, {1, 1, 1, 1}, "3", true},
      {"never below zero", 3, {-1}, "0", false},
      {"up and down", 3, {1, 1, -1}, "1", true},
      {"a corrupt negative balance", -5, {1}, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    RaffleParticipationUI* p = OpenWith(c.tickets);
    // The balance is shown as stored, even "-5 Tickets"; only the count is kept at zero or above.
    EXPECT_EQ(p->ticketBalanceText->text, std::to_string(c.tickets) + " Tickets");
    EXPECT_FALSE(Participate(p)->interactable);  // an opening starts at zero
    for (int step : c.presses) step > 0 ? p->IncreaseTicket() : p->DecreaseTicket();
    EXPECT_EQ(Field(p), c.field);
    // The field and the count sent later are separate values, so both are compared after the
    // presses.
    EXPECT_EQ(p->SelectedTickets(), std::stoi(c.field));
    EXPECT_EQ(Participate(p)->interactable, c.participate);
  }
}

// The participate button, the confirmation and the request follow one count: a number put into
// the field becomes that count within what the user holds.
TEST_F(ParticipationTest, TheButtonTheConfirmationAndTheRequestFollowOneCount) {
  struct Case {
    const char* typed;
    bool participate;
    int count;
    // The text is rewritten only when the number had to be brought into range: with 3 tickets, "5"
    // becomes "3" and "-2" becomes "0". A number in range keeps its spelling, as " +3 " does, and
    // text that is not a whole number stays as typed but counts as zero.
    const char* shown;  // the field's text afterwards
  } cases[] = {{"2", true, 2, "2"},      {" +3 ", true, 3, " +3 "}, {"5", true, 3, "3"},   {"0", false, 0, "0"},
               {"-2", false, 0, "0"},    {"3.0", false, 0, "3.0"},  {"abc", false, 0, "abc"}, {"", false, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Restart();
    server.On("POST", kJoinPeriodic, Reply::Json(R"({"status":"success"})"));
    RaffleParticipationUI* p = OpenWith(3);
    p->ticketAmountInputField->SetText(c.typed);
    EXPECT_EQ(Participate(p)->interactable, c.participate);
    EXPECT_EQ(p->SelectedTickets(), c.count);
    EXPECT_EQ(Field(p), c.shown);
    // A zero count leaves the button disabled, so there is no confirmation or request to check.
    if (!c.participate) continue;
    ASSERT_TRUE(Participate(p)->Press());
    EXPECT_EQ(p->confirmText->text,
              "Bu çekilişe " + std::to_string(c.count) + " ticket ile katılmak üzeresin. Onaylıyor musun?");
    ASSERT_TRUE(p->confirmButton->Press());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Requests(kJoinPeriodic), 1u);
    // The request carries the count and not the text of the field: " +3 " is sent as "3".
    EXPECT_EQ(server.RequestsTo(kJoinPeriodic)[0].Field("ticket"), std::to_string(c.count));
  }

  // A count that no longer fits what the user holds is not sent.
  Restart();
  RaffleParticipationUI* p = OpenWith(3);
  p->IncreaseTicket();
  p->IncreaseTicket();
  ASSERT_TRUE(Participate(p)->Press());
  // The count was 2 when the confirmation opened, and now only one ticket is left.
  prefs().SetInt("ticket", 1);
  p->OpenRafflePopup(17);  // reopened meanwhile: the count starts again at zero
  // Invoke() runs the handler directly, whatever state the button is in, so it is the handler that
  // has to refuse a count of zero.
  p->confirmButton->onClick.Invoke();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kJoinPeriodic), 0u);
}

// Walks through one confirmation: cancel, confirm while offline, then confirm again online. The
// count of 2 has to survive the first two steps, since only the last one sends it.
TEST_F(ParticipationTest, TheConfirmationGoesBackOrSendsTheFormWithoutAKey) {
  server.On("POST", kJoinPeriodic, Reply::Json(R"({"status":"success","message":"Joined"})"));
  RaffleParticipationUI* p = OpenWith(3);
  p->IncreaseTicket();
  p->IncreaseTicket();
  ASSERT_TRUE(Participate(p)->Press());
  EXPECT_FALSE(On(p->rafflePanel.get()));
  EXPECT_TRUE(On(p->confirmPopup.get()));
  EXPECT_EQ(PopupSounds(), std::vector<std::string>{"popup_info"});
  ASSERT_TRUE(p->cancelButton->Press());
  EXPECT_TRUE(On(p->rafflePanel.get()));
  // Cancelling returns to the panel with the chosen count, unlike a new opening, which starts at
  // zero.
  EXPECT_EQ(Field(p), "2");

  // Offline: only the warning; the confirmation stays and a later confirm sends.
  ASSERT_TRUE(Participate(p)->Press());
  device->SetOffline();
  ASSERT_TRUE(p->confirmButton->Press());
  EXPECT_TRUE(Logged(LogLevel::Warning, "No internet connection."));
  EXPECT_TRUE(On(p->confirmPopup.get()));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kJoinPeriodic), 0u);
  device->SetOnline();
  ASSERT_TRUE(p->confirmButton->Press());
  EXPECT_FALSE(On(p->confirmPopup.get()));
  // The shown count is already cleared while the request is on its way. The form below still
  // carries "2", so the count must be taken before the reset.
  EXPECT_EQ(p->joinRaffleTicketCount->text, "0");
  ASSERT_TRUE(Settle());
  auto sent = server.RequestsTo(kJoinPeriodic);
  ASSERT_EQ(sent.size(), 1u);
  // The full list of names is compared in order, so an added, missing or moved field fails here.
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"raffle_id", "email", "lid", "ticket"}));
  EXPECT_EQ(sent[0].Field("raffle_id"), "17");
  EXPECT_EQ(sent[0].Field("email"), "ayla@example.com");
  EXPECT_EQ(sent[0].Field("lid"), "lid-7");
  EXPECT_EQ(sent[0].Field("ticket"), "2");
  EXPECT_FALSE(sent[0].HasHeader("X-Auth-Key"));
}

// Only a "success" reply shows the success text; a refusal shows why, and the profile is
// refreshed either way.
TEST_F(ParticipationTest, TheReplyDecidesWhatTheResultBoxSays) {
  struct Case {
    const char* what;
    Reply reply;
    const char* shown;
    const char* sound;
    // True only for the joined row: the raffle entries are fetched again after a success, while
    // the profile is fetched in every row.
    bool countsFetched;
    const char* log;
  } cases[] = {
      {"joined", Reply::Json(R"({"status":"success","message":"Joined"})"), "Joined Raffle Successfully!",
       "popup_default", true, "Katılım başarılı: "},
      {"refused in a 200", Reply::Json(R"({"status":"error","message":"Not enough tickets."})"), "Not enough tickets.",
       "popup_warning", false, "Katılım başarısız: Not enough tickets."},
      {"refused as 409", Reply::Json(R"({"status":"error","message":"This raffle has ended."})", 409),
       "This raffle has ended.", "popup_warning", false, "Katılım başarısız: HTTP/1.1 409 Conflict"},
      {"banned", Reply::Json(R"({"status":"banned","message":"This account is banned."})", 403),
       "This account is banned.", "popup_warning", false, "Katılım başarısız: "},
      {"an error page", Reply::Text("<html>oops</html>", 502), "Could not join the raffle. Please try again.",
       "popup_warning", false, "Katılım başarısız: HTTP/1.1 502 Bad Gateway"},
      {"an empty success", Reply::Json(""), "Could not join the raffle. Please try again.", "popup_warning", false,
       "Katılım başarısız: "},
      {"dropped", Reply::Dropped(), "Could not join the raffle. Please try again.", "popup_warning", false,
       "Katılım başarısız: "},
  };
  // A refusal shows the message from its body, even with status 409 or 403, while the log line for
  // the 409 gives the status. Replies without a usable message, such as the HTML page, the empty
  // body and the dropped connection, fall back to one general text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    server.On("POST", kJoinPeriodic, c.reply);
    // The screen and the refresh after the join need replies of their own, so that only the join
    // reply differs between rows.
    server.On("POST", kProfile, Reply::Json(R"({"status":"success","ticket":1,"balance":0})"));
    server.On("GET", kUserCount, Reply::Json(R"({"user_count":150})"));
    server.On("GET", kActive, Reply::Json(Keyed(json::object())));
    server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
    BuildCombined();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    // Building the screen makes requests too. They are dropped here, and again after the popup
    // opens, so the counts below cover only what the join causes.
    server.ClearRequests();
    RaffleParticipationUI* p = OpenWith(3, "17", true);
    ASSERT_TRUE(Settle());
    server.ClearRequests();
    audio.Clear();
    p->IncreaseTicket();
    ASSERT_TRUE(Participate(p)->Press());
    ASSERT_TRUE(p->confirmButton->Press());
    // The result box can appear before the refresh is done, so the Settle() after this wait is
    // needed before requests are counted.
    ASSERT_TRUE(PumpUntil([&] { return On(p->resultBox.get()); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(p->restultText->text, c.shown);
    // The first sound belongs to the confirmation and the second to the result, which is why the
    // audio is cleared after the popup has opened.
    EXPECT_EQ(PopupSounds(), (std::vector<std::string>{"popup_info", c.sound}));
    EXPECT_EQ(Requests(kProfile), 1u);
    EXPECT_EQ(Requests(kEntries), c.countsFetched ? 1u : 0u);
    EXPECT_TRUE(LoggedContaining(c.log));
    ASSERT_TRUE(p->resultButton->Press());
    EXPECT_FALSE(On(p->resultBox.get()));
  }
}

// Neither a profile nor the combined screen is built here, so there is nothing to refresh. The
// join must skip both fetches and still reach the result box.
TEST_F(ParticipationTest, WithoutAProfileOrAPanelTheJoinStillShowsItsResult) {
  server.On("POST", kJoinPeriodic, Reply::Json(R"({"status":"success"})"));
  RaffleParticipationUI* p = OpenWith(3);
  p->IncreaseTicket();
  ASSERT_TRUE(Participate(p)->Press());
  ASSERT_TRUE(p->confirmButton->Press());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(p->restultText->text, "Joined Raffle Successfully!");
  EXPECT_EQ(Requests(kProfile), 0u);
  EXPECT_EQ(Requests(kEntries), 0u);
  // The result box has two ways to close; the other one, resultButton, is pressed in the test of
  // the replies.
  ASSERT_TRUE(p->resultBoxCloseBtn->Press());
  EXPECT_FALSE(On(p->resultBox.get()));
  p->closeJoinPopup();
  EXPECT_FALSE(On(p->rafflePanel.get()));
}

}  // namespace
}  // namespace kestrova::testing
