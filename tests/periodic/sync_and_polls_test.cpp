// The start-up sync of the periodic raffles, the expiry test, the polls and the entry counts.
#include <cstdlib>
#include <ctime>

#include "Scripts/periodic/PeriodicRaffleCopy.h"
#include "tests/periodic/periodic_fixture.h"

namespace kestrova::testing {
namespace {

// Fixture for the tests that start from stored preferences and scripted server replies. It adds
// two helpers to PeriodicTest: one writes a stored daily raffle, the other picks the poll's lines
// out of the log.
class SyncTest : public PeriodicTest {
 protected:
  // Writes the two keys that the sync itself fills, as if an earlier run had left them. Call it
  // before BuildCheckRaffles, because the start-up expiry test reads this copy.
  void StoreDaily(const std::string& id, const std::string& end) {
    prefs().SetString("raffle_daily_id", id);
    prefs().SetString("raffle_daily_end", end);
  }
  // Returns the matching lines in log order, so a test can compare a poll's whole course. The two
  // phrases cover tries, failed tries and a find; the first-save lines contain neither and drop
  // out.
  std::vector<std::string> PollLogs() const {
    std::vector<std::string> out;
    for (const auto& l : logs())
      if (l.text.find("Yeni raffle") != std::string::npos || l.text.find("Raffle kontrolü") != std::string::npos)
        out.push_back(l.text);
    return out;
  }
};

TEST_F(SyncTest, StartUpStoresEveryListedTypeAsSentAndFetchesCountsPerType) {
  // Held in variables because the stored text is later compared with exactly the text that was
  // sent.
  const std::string dailyEnd = EndIn(3600), weeklyEnd = EndIn(86400);
  // The four members differ on purpose: an id as a number, an id as text, no id at all, and an end
  // that is no date.
  server.On("GET", kActive,
            Reply::Json(R"({"status":"success","raffles":{"daily":{"id":41,"end_time":")" + dailyEnd +
                        R"(","name":"Daily"},"weekly":{"id":"42","end_time":")" + weeklyEnd +
                        R"("},"monthly":{"end_time":"2027-02-01T00:00:00Z"},"special":{"id":9,"end_time":"whenever"}}})"));
  server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
  CheckRaffles* c = BuildCheckRaffles();
  ASSERT_TRUE(Settle());

  // The id was sent as the number 41 and is stored as its decimal text, the same form the weekly
  // text id has.
  EXPECT_EQ(prefs().GetString("raffle_daily_id"), "41");
  EXPECT_EQ(prefs().GetString("raffle_daily_end"), dailyEnd);
  EXPECT_EQ(prefs().GetString("raffle_weekly_id"), "42");
  EXPECT_EQ(prefs().GetString("raffle_monthly_id"), "");
  EXPECT_EQ(prefs().GetString("raffle_monthly_end"), "2027-02-01T00:00:00Z");
  // The end is stored unparsed, so even text that is no date survives unchanged.
  EXPECT_EQ(prefs().GetString("raffle_special_end"), "whenever");
  // In the reply's order.
  std::vector<std::string> saved;
  for (const auto& l : logs())
    if (l.text.ends_with("] İlk raffle bilgileri kaydedildi.")) saved.push_back(l.text);
  EXPECT_EQ(saved, (std::vector<std::string>{"[daily] İlk raffle bilgileri kaydedildi.",
                                             "[weekly] İlk raffle bilgileri kaydedildi.",
                                             "[monthly] İlk raffle bilgileri kaydedildi.",
                                             "[special] İlk raffle bilgileri kaydedildi."}));
  // One count request for each of the four listed types, including monthly, which has no id.
  EXPECT_EQ(Requests(kEntries), 4u);
  // Every request of the panel goes without a key.
  for (const auto& r : server.Requests()) EXPECT_FALSE(r.HasHeader("X-Auth-Key")) << r.path;
  // The monthly end lies a month in the future: no poll for any type.
  for (const char* type : {"daily", "weekly", "monthly"}) EXPECT_FALSE(c->Polling(type)) << type;
}

TEST_F(SyncTest, AHostileListStoresAtMostSixteenTypesAndNoUnusableMember) {
  // The stored raffle still runs for ten minutes, so the stored copy gives no reason to poll.
  StoreDaily("7", EndIn(600));
  // Two members that must not be stored: a number where an object is expected, and a type name of
  // 65 characters. The thousand usable types follow.
  json raffles = {{"daily", 5}, {std::string(65, 'x'), {{"id", 1}}}};
  for (int i = 0; i < 1000; ++i) raffles["t" + std::to_string(i)] = {{"id", i}, {"end_time", EndIn(600)}};
  server.On("GET", kActive, Reply::Json(Keyed(raffles)));
  server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
  BuildCheckRaffles();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(prefs().GetString("raffle_daily_id"), "7");  // a member that is no raffle changes nothing
  int stored = 0;
  for (int i = 0; i < 1000; ++i) stored += prefs().HasKey("raffle_t" + std::to_string(i) + "_id");
  // Which sixteen were kept is left open. The daily member precedes them, so if it used up a place
  // the sum would be 15.
  EXPECT_EQ(stored, 16);
  // The limit also bounds the traffic: a type that is not stored costs no count request.
  EXPECT_EQ(Requests(kEntries), 16u);
}

// Runs six start-up replies that hold nothing to store. The stored daily raffle ended five seconds
// ago, so a poll has to begin whether or not the list could be read.
TEST_F(SyncTest, AFailedStartUpStoresNothingAndStillTestsTheStoredCopy) {
  struct Case {
    const char* what;
    Reply reply;
    const char* warning;  // nullptr: none
  } cases[] = {
      {"server error", Reply::Json(R"({"status":"error"})", 500),
       "Başlangıç raffle verisi alınamadı: HTTP/1.1 500 Internal Server Error"},
      {"refused", Reply::Json(R"({"status":"error","raffles":{"daily":{"id":5}}})"),
       "Başlangıç raffle verisi alınamadı: API başarısız."},
      {"an error page", Reply::Text("<html>busy</html>"), "Başlangıç raffle verisi alınamadı: API başarısız."},
      {"status of another type", Reply::Json(R"({"status":true,"raffles":{"daily":{"id":5}}})"),
       "Başlangıç raffle verisi alınamadı: API başarısız."},
      {"nothing listed", Reply::Json(R"({"status":"success","raffles":{}})"), nullptr},
      {"raffles as a list", Reply::Json(R"({"status":"success","raffles":[{"id":5}]})"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // Empties the preferences so that no value from the previous case can pass for this one's, and
    // so that weekly has no stored copy.
    prefs().DeleteAll();
    StoreDaily("7", EndIn(-5));
    server.On("GET", kActive, c.reply);
    CheckRaffles* check = BuildCheckRaffles();
    ASSERT_TRUE(PumpUntil([&] { return Requests(kActive) >= 2; }));  // the start-up read, then the poll's
    // Two replies offer id 5 along with a status that is not success. Neither the start-up read
    // nor the poll may take it over the stored 7.
    EXPECT_EQ(prefs().GetString("raffle_daily_id"), "7");
    EXPECT_EQ(Requests(kEntries), 0u);
    if (c.warning) { EXPECT_TRUE(Logged(LogLevel::Warning, c.warning)); }
    EXPECT_TRUE(check->Polling("daily"));
    // Without a stored weekly end there is nothing that could have expired, so no weekly poll
    // starts.
    EXPECT_FALSE(check->Polling("weekly"));
  }
}

// The expiry test compares UTC instants; a phone in another zone reads the same bounds.
TEST_F(SyncTest, ExpiryBoundsHoldUnderAnotherTimeZone) {
  const char* previous = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned. From here on the
  // pointer only tells whether TZ was set.
  std::string saved = previous ? previous : "";
  setenv("TZ", "Asia/Istanbul", 1);
  // Makes the C library take up the new TZ. Istanbul is three hours ahead of UTC, so an end of
  // 12:00:00 wrongly read as local time would become 09:00:00 UTC, and raffles still running would
  // count as ended.
  tzset();
  // The bound is strict: an end equal to the present has not passed. For the offset case, with the
  // clock at 12:00:00 the text is 14:59:59+03:00, which is 11:59:59 UTC and has ended; ignoring
  // the offset would leave it running for almost three hours. Empty or unreadable ends never start
  // a poll.
  struct Case {
    const char* what;
    std::string end;
    bool polls;
  } cases[] = {
      {"ended a second ago", EndIn(-1), true},
      {"ends this instant", EndIn(0), false},
      {"ends in a second", EndIn(1), false},
      {"with a zone, ended", FormatUtc(clock.UtcMicros() + 3 * 3600 * 1000000LL - 1000000, "yyyy-MM-ddTHH:mm:ss") + "+03:00", true},
      {"with Z, running", FormatUtc(clock.UtcMicros() + 60 * 1000000LL, "yyyy-MM-ddTHH:mm:ss") + "Z", false},
      {"empty", "", false},
      {"unreadable", "soon", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    server.On("GET", kActive, Reply::Json(R"({"status":"error"})"));
    StoreDaily("7", c.end);
    CheckRaffles* check = BuildCheckRaffles();
    ASSERT_TRUE(Settle());  // the start-up read fails; the test runs on the stored copy
    EXPECT_EQ(check->Polling("daily"), c.polls);
  }
  // TZ belongs to the whole process, so later tests would inherit the change. If it was absent it
  // is removed rather than set to empty text, which is a different setting.
  if (previous) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(SyncTest, APollThatNeverSeesItsTypeAsksTenTimesAMinuteApart) {
  StoreDaily("7", EndIn(-30));
  // This single reply serves all eleven requests. It lists weekly alone, so the daily poll reads a
  // valid list without finding its type.
  server.On("GET", kActive, Reply::Json(Keyed({{"weekly", {{"id", 8}, {"end_time", EndIn(9999)}}}})));
  CheckRaffles* check = BuildCheckRaffles();
  // At the top of pass n the start-up read and n tries have been sent, hence n + 1 requests. The
  // pass then moves 59.9 seconds, where nothing may be sent, and 0.2 more, which crosses the
  // minute. After the tenth pass no further try follows.
  for (int n = 1; n <= 10; ++n) {
    ASSERT_TRUE(PumpUntil([&] { return Requests(kActive) >= static_cast<size_t>(n + 1); })) << n;
    ASSERT_TRUE(Settle());
    Advance(59.9);
    EXPECT_EQ(Requests(kActive), static_cast<size_t>(n + 1)) << "no try before the minute is up";
    Step(0.2);  // one frame: the next try is sent in it, and its reply comes with no time passing
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kActive), 11u);  // the start-up read and ten tries
  EXPECT_FALSE(check->Polling("daily"));
  std::vector<std::string> expected;
  for (int n = 1; n <= 10; ++n) expected.push_back("[daily] Yeni raffle kontrolü yapılıyor (" + std::to_string(n) + ")");
  // Comparing the full list also shows that no try was logged as failed and that nothing was
  // reported as found.
  EXPECT_EQ(PollLogs(), expected);
  // Giving up leaves the ended raffle stored.
  EXPECT_EQ(prefs().GetString("raffle_daily_id"), "7");
}

TEST_F(SyncTest, APollGoesOnWhileOnlyTheEndedRaffleIsListed) {
  const std::string ended = EndIn(-30), next = EndIn(86400);
  StoreDaily("7", ended);
  // Start-up and the first two tries still list the ended raffle; a dropped try in between.
  for (int i = 0; i < 3; ++i) server.On("GET", kActive, Reply::Json(Keyed({{"daily", {{"id", 7}, {"end_time", ended}}}})));
  server.On("GET", kActive, Reply::Dropped());
  // Replies are used in the order they were added: start-up and tries 1 and 2 get id 7, try 3 is
  // dropped, and try 4 gets id 8. That makes five requests.
  server.On("GET", kActive, Reply::Json(Keyed({{"daily", {{"id", 8}, {"end_time", next}}}})));
  CheckRaffles* check = BuildCheckRaffles();
  ASSERT_TRUE(Settle());
  // The first try needs no waiting, so three passes reach the fourth. The limit keeps the loop
  // finite if the poll never ends.
  for (int i = 0; i < 4 && check->Polling("daily"); ++i) {
    Step(60.1);
    ASSERT_TRUE(Settle());
  }
  EXPECT_FALSE(check->Polling("daily"));
  EXPECT_EQ(Requests(kActive), 5u);
  EXPECT_EQ(prefs().GetString("raffle_daily_id"), "8");
  EXPECT_EQ(prefs().GetString("raffle_daily_end"), next);
  auto lines = PollLogs();
  // Four tries, one failure and one find make six lines. The failure follows the third try, so it
  // sits at index 3, and the dropped try still uses up its number.
  ASSERT_EQ(lines.size(), 6u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(lines[3].rfind("[daily] Raffle kontrolü başarısız: ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "[daily] Yeni raffle kontrolü yapılıyor (4)");
  EXPECT_EQ(lines[5], "[daily] Yeni raffle bulundu ve kaydedildi.");

  // The same id with a later end (the server moved it) also ends a poll.
  Restart();
  StoreDaily("7", ended);
  // The refused start-up read leaves the ended copy in place, so it is the poll's first try that
  // has to notice the later end.
  server.On("GET", kActive, Reply::Json(R"({"status":"error"})"));
  server.On("GET", kActive, Reply::Json(Keyed({{"daily", {{"id", 7}, {"end_time", next}}}})));
  check = BuildCheckRaffles();
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(check->Polling("daily"));
  EXPECT_EQ(prefs().GetString("raffle_daily_end"), next);
}

TEST_F(SyncTest, EntryCountsFollowTheTypeInAnyCaseAndKeepUnlistedLabels) {
  // Weekly appears twice, first without a count, and the label must show the later 7. The row
  // without a type and the special row must not disturb the three labels checked here.
  const char* reply =
      R"({"raffles":[{"type":"Daily","total_entries":12},{"type":"special","total_entries":3},{"type":"weekly"},)"
      R"({"total_entries":5},{"type":"WEEKLY","total_entries":7},{"type":"MONTHLY","total_entries":"9"}]})";
  // A Turkish phone: its casing must not turn "DAILY" into something else.
  Platform().culture = Culture::Find("tr-TR");
  struct Case {
    const char* component;
    const char* monthly;  // a count given as text: the records read it as 0, the tree too
  } cases[] = {{"CheckRaffles", "(0 participated)"}, {"CombinedRaffleManager", "(0 participated)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    Restart();
    server.On("GET", kEntries, Reply::Json(reply));
    Text *d = nullptr, *w = nullptr, *m = nullptr;
    // Both components must read the same counts reply alike, but they need different replies
    // around it: the combined manager is also given a user count, and an empty raffle list.
    if (std::string(c.component) == "CheckRaffles") {
      server.On("GET", kActive, Reply::Json(Keyed({{"daily", {{"id", 1}, {"end_time", EndIn(600)}}}})));
      CheckRaffles* check = BuildCheckRaffles();
      d = check->dailyEntryText.get(), w = check->weeklyEntryText.get(), m = check->monthlyEntryText.get();
    } else {
      server.On("GET", kUserCount, Reply::Json(R"({"user_count":150})"));
      server.On("GET", kActive, Reply::Json(Keyed(json::object())));
      CombinedRaffleManager* manager = BuildCombined();
      d = manager->dailyEntryText.get(), w = manager->weeklyEntryText.get(), m = manager->monthlyEntryText.get();
    }
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(d->text, "(12 participated)");
    EXPECT_EQ(w->text, "(7 participated)");
    EXPECT_EQ(m->text, c.monthly);
  }
  // The culture is shared platform state, so it is put back for the tests that follow.
  Platform().culture = nullptr;
}

TEST_F(SyncTest, UnreadableOrFailedCountsChangeNoLabel) {
  struct Case {
    Reply reply;
    const char* warning;
  } cases[] = {
      {Reply::Json("{}", 503), "API bağlantısı başarısız: HTTP/1.1 503 Service Unavailable"},
      {Reply::Text("<html/>"), nullptr},
      {Reply::Json(R"({"raffles":{"daily":3}})"), nullptr},
      {Reply::Json(R"([1,2])"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    Restart();
    // A listed raffle is needed here, because start-up with an empty list sends no count request
    // and the reply under test would never be read.
    server.On("GET", kActive, Reply::Json(Keyed({{"daily", {{"id", 1}, {"end_time", EndIn(600)}}}})));
    server.On("GET", kEntries, c.reply);
    CheckRaffles* check = BuildCheckRaffles();
    // Set after building and before the replies are handled, so a reset to zero or to empty text
    // would show.
    check->dailyEntryText->text = "(4 participated)";
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(check->dailyEntryText->text, "(4 participated)");
    if (c.warning) { EXPECT_TRUE(Logged(LogLevel::Warning, c.warning)); }
  }
}

TEST_F(SyncTest, TheUpdateButtonFetchesOnceAndUnlocksAfterItsCooldown) {
  // The empty list keeps start-up from fetching counts, so the counts requests below come from the
  // button alone.
  server.On("GET", kActive, Reply::Json(Keyed(json::object())));
  server.On("GET", kEntries, Reply::Json(R"({"raffles":[]})"));
  CheckRaffles* check = BuildCheckRaffles();
  check->cooldownSeconds = 60;
  check->updateButton->onClick.Bind([check] { check->OnUpdateEntriesClicked(); });
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press("Canvas/CheckUpdate"));
  EXPECT_FALSE(check->updateButton->interactable);
  Advance(30);
  // Called directly rather than through the button, so the handler's own lock is tested and not
  // just the disabled control.
  check->OnUpdateEntriesClicked();  // a second press, locked
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kEntries), 1u);
  // This reaches 59.9 seconds after the first press, and the next step 60.1. Had the locked press
  // at 30 seconds restarted the cooldown, the button would stay locked until 90.
  Advance(29.9);
  EXPECT_TRUE(check->UpdateLocked());
  Advance(0.2);
  EXPECT_FALSE(check->UpdateLocked());
  EXPECT_TRUE(check->updateButton->interactable);
  ASSERT_TRUE(Press("Canvas/CheckUpdate"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests(kEntries), 2u);
}

TEST(PeriodicTextsTest, CountdownTexts) {
  // Fractions are cut: 604799.5 seconds counts as 604799, which is 167:59:59. Hours run past 24
  // with no day part, so thirty days read 720:00:00.
  const std::pair<double, const char*> counting[] = {
      {7 * 86400 - 0.5, "167:59:59"}, {30 * 86400, "720:00:00"}, {61.5, "00:01:01"}, {60.2, "00:01:00"},
      {8 * 86400, "192:00:00"},       {90, "00:01:30"},          {3599.99, "00:59:59"}};
  for (const auto& [left, text] : counting) EXPECT_EQ(periodic::CountdownText(left), text) << left;
  // The final minute rounds up instead: 59.2 gives 60s and 0.3 gives 1s, so 0s does not appear
  // while time is left.
  const std::pair<double, const char*> finalMinute[] = {{60.0, "60s"}, {59.2, "60s"}, {0.3, "1s"}, {1.0, "1s"}, {30, "30s"}};
  for (const auto& [left, text] : finalMinute) EXPECT_EQ(periodic::FinalCountdownText(left), text) << left;
}

TEST(PeriodicTextsTest, WholeNumbers) {
  // Spaces around the number and a leading sign are accepted; a fraction, a lone sign or an inner
  // space is not. Values outside int32_t are refused rather than clamped, and nullopt keeps
  // unreadable text apart from a real 0.
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"17", 17},       {" 17 ", 17},      {"+3", 3},          {"-2", -2},     {"0", 0},
      {"", std::nullopt}, {"3.0", std::nullopt}, {"abc", std::nullopt}, {"17.5", std::nullopt},
      {"+", std::nullopt}, {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN},
      {"99999999999999999999", std::nullopt}, {"1 2", std::nullopt}};
  for (const auto& [text, value] : cases) EXPECT_EQ(periodic::ReadWholeNumber(text), value) << '"' << text << '"';
}

}  // namespace
}  // namespace kestrova::testing
