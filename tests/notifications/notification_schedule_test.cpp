/*
 * Runs NotificationManager against a scripted HTTP server and an in-memory schedule, then compares
 * the pending entries and the log lines. A test sets the time and the reply first and starts the
 * manager afterwards, because the manager fetches as soon as its scene runs. The manager registers
 * its channel, requests the list and, when the reply is a JSON list, replaces the old schedule
 * with the items whose time can be read and is still of use. The server, the schedule and the
 * clock are shared by all managers of one test, so table-driven tests reset what they need between
 * rows. The last test checks the arithmetic for repeats on its own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Scripts/notifications/NotificationManager.h"
#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/standins/local_notifications.h"
#include "tests/support/app_fixture.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

constexpr const char* kPath = "/kestrova/get_notifications.php";

// A text that does not parse is recorded as a failure and becomes 0, so the test goes on without
// dereferencing an empty optional.
int64_t Utc(const char* text) {
  auto t = ParseDateTimeUtc(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(0);
}

// The JSON is put together without escaping, so a title or message given here must not contain
// quotes or backslashes.
std::string Item(int id, const std::string& title, const std::string& message, const std::string& fire, int repeat) {
  return "{\"id\":" + std::to_string(id) + ",\"title\":\"" + title + "\",\"message\":\"" + message +
         "\",\"fire_time_utc\":\"" + fire + "\",\"repeat_minutes\":" + std::to_string(repeat) + "}";
}

class NotificationScheduleTest : public AppFixture {
 protected:
  // The clock belongs to the base fixture and the server is declared before the service, so both
  // exist by the time they are used here.
  NotificationScheduleTest() : service(":memory:", clock, nullptr) {
    UseBackend(server.base());
    Platform().notifications = &service;
  }

  // Moves the clock by the difference to the wanted time, which may be negative: going from an
  // 11:00 row to a 10:30 row shifts it by minus 30 minutes.
  void SetNow(const char* utc) { clock.ShiftUtc(Utc(utc) - clock.UtcMicros()); }

  // Only creates the component. The caller has to step the engine before it starts, which lets a
  // test add two managers and start them in the same step.
  NotificationManager* AddManager() {
    NotificationManager* m = nullptr;
    engine->Build([&] { m = engine->CreateObject("NotificationManager")->AddComponent<NotificationManager>(); });
    return m;
  }
  // A manager whose scene starts now, with its fetch answered. No virtual time passes, so the
  // list is read at the very instant SetNow() gave: the cases "exactly now" are exact.
  void StartManager() {
    AddManager();
    Step(0);
    // A fatal assertion in a helper leaves only the helper. The calling test still runs on, so its
    // own checks have to cope with a fetch that never finished.
    ASSERT_TRUE(Settle());
  }
  // The reply to the next fetch (and every later one).
  void Answer(Reply reply) {
    // On() queues behind the replies already given, so without clearing, an earlier reply would be
    // served first.
    server.ClearRoutes();
    server.On("GET", kPath, std::move(reply));
  }
  // Queued after the replies already given.
  void ThenAnswer(Reply reply) { server.On("GET", kPath, std::move(reply)); }
  std::vector<StandinLocalNotifications::Scheduled> Pending() const { return service.Pending(); }

  ScriptServer server;
  StandinLocalNotifications service;
};

TEST_F(NotificationScheduleTest, RegistersTheChannelAndFetchesWithTheKey) {
  Answer(Reply::Json("[]"));
  StartManager();
  auto channels = service.Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].id, "default_channel");
  EXPECT_EQ(channels[0].name, "Default Channel");
  EXPECT_EQ(channels[0].description, "App notifications");
  EXPECT_EQ(channels[0].importance, 3);
  auto sent = server.RequestsTo(kPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  // With the query and body empty, the header is the one place checked here that carries the key.
  EXPECT_TRUE(sent[0].query.empty());
  EXPECT_TRUE(sent[0].body.empty());
}

// A repeating item moves to its first occurrence strictly after now: 08:00 every 60 minutes, seen
// at 10:30, passes 09:00 and 10:00 and lands on 11:00. The row from year 1 also guards the method
// used, since stepping minute by minute would take over a billion steps.
TEST_F(NotificationScheduleTest, FireTimesAndRepeats) {
  struct Case {
    const char* what;
    const char* now;
    const char* fire;
    int repeat;
    std::optional<const char*> scheduledAt;  // nullopt: not scheduled
    // Both 0 and -5 give no interval, but they differ for a past time: 0 drops the item, while -5
    // schedules it at the time it came with.
    std::optional<int> interval;
  } cases[] = {
      {"repeat catches up to its next occurrence", "2025-06-01 10:30:00", "2025-06-01 08:00:00", 60, "2025-06-01 11:00:00", 60},
      {"an occurrence exactly now counts as past", "2025-06-01 11:00:00", "2025-06-01 08:00:00", 60, "2025-06-01 12:00:00", 60},
      {"a future repeating item stays as it is", "2025-06-01 10:30:00", "2025-06-01 12:00:00", 60, "2025-06-01 12:00:00", 60},
      {"a year back, every minute", "2025-06-01 10:30:30", "2024-06-01 10:30:00", 1, "2025-06-01 10:31:00", 1},
      {"two thousand years back, every minute", "2025-06-01 10:30:30", "0001-01-01 00:00:00", 1, "2025-06-01 10:31:00", 1},
      {"a day repeat keeps its time of day", "2025-06-01 10:30:00", "2020-02-29 08:15:00", 1440, "2025-06-02 08:15:00", 1440},
      {"a past one-off is skipped", "2025-06-01 10:30:00", "2025-06-01 08:00:00", 0, std::nullopt, std::nullopt},
      {"a one-off exactly now is skipped", "2025-06-01 10:30:00", "2025-06-01 10:30:00", 0, std::nullopt, std::nullopt},
      {"a one-off a second ahead is scheduled", "2025-06-01 10:30:00", "2025-06-01 10:30:01", 0, "2025-06-01 10:30:01", std::nullopt},
      {"a negative repeat is no repeat, and a past time stays", "2025-06-01 10:30:00", "2025-06-01 08:00:00", -5, "2025-06-01 08:00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetNow(c.now);
    Answer(Reply::Json("[" + Item(4, "T", "M", c.fire, c.repeat) + "]"));
    // The rows share one log, and an earlier row that scheduled something has left its line there.
    ClearLogs();
    StartManager();
    auto pending = Pending();
    // The row before the first skipped one leaves an entry behind. An empty list here therefore
    // shows that the old schedule was cancelled even though the new list added nothing.
    if (!c.scheduledAt) {
      EXPECT_TRUE(pending.empty());
      // Skipping a past one-off is normal and leaves no log line, unlike a time that cannot be
      // read.
      EXPECT_TRUE(logs().empty());
      continue;
    }
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(FormatUtc(pending[0].notification.fireTimeUtcMicros, "yyyy-MM-dd HH:mm:ss"), *c.scheduledAt);
    EXPECT_EQ(pending[0].notification.repeatIntervalMinutes, c.interval);
    EXPECT_EQ(pending[0].channelId, "default_channel");
    EXPECT_EQ(pending[0].notification.smallIcon, "app_icon");
  }
}

TEST_F(NotificationScheduleTest, TitlesAndTheScheduledLine) {
  SetNow("2025-06-01 10:30:00");
  // The three items cover a title that is present, one that is empty and one that is absent. The
  // last also leaves out repeat_minutes, which must count as 0.
  Answer(Reply::Json("[" + Item(1, "Daily raffle", "A new daily raffle has started!", "2025-06-01 08:00:00", 60) + "," +
                     Item(5, "", "Weekend bonus", "2025-06-07 10:00:00", 0) + "," +
                     R"({"id":6,"message":"No title at all","fire_time_utc":"2025-06-08 10:00:00"})" + "]"));
  StartManager();
  auto pending = Pending();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].notification.title, "Daily raffle");
  EXPECT_EQ(pending[0].notification.text, "A new daily raffle has started!");
  EXPECT_EQ(pending[1].notification.title, "Kestrova");
  EXPECT_EQ(pending[2].notification.title, "Kestrova");
  // The whole log is compared, so one extra line fails the test. The ids are those the service
  // gave out, not the 1, 5 and 6 of the reply, and the first line shows the moved time 11:00
  // instead of the 08:00 that was sent.
  EXPECT_EQ(logs(), (std::vector<LogLine>{
                        {LogLevel::Info, "Scheduled (ID " + std::to_string(pending[0].id) +
                                             ") 'A new daily raffle has started!' at 06/01/2025 11:00:00 repeat=60"},
                        {LogLevel::Info, "Scheduled (ID " + std::to_string(pending[1].id) + ") 'Weekend bonus' at 06/07/2025 10:00:00 repeat=0"},
                        {LogLevel::Info, "Scheduled (ID " + std::to_string(pending[2].id) + ") 'No title at all' at 06/08/2025 10:00:00 repeat=0"},
                    }));
}

TEST_F(NotificationScheduleTest, ABadFireTimeSkipsOnlyItsItem) {
  SetNow("2025-06-01 10:30:00");
  Answer(Reply::Json("[" + Item(7, "A", "first", "soon", 0) + "," + Item(8, "B", "second", "2025-13-01 10:00:00", 60) +
                     "," + R"({"id":9,"message":"no time"})" + "," + Item(10, "C", "third", "2025-06-02 09:00:00", 0) + "]"));
  StartManager();
  EXPECT_TRUE(Logged(LogLevel::Warning, "Invalid fire time: soon for notification ID 7"));
  // This time has the right shape but names month 13. The item also repeats, so the time must be
  // rejected before any next occurrence is worked out from it.
  EXPECT_TRUE(Logged(LogLevel::Warning, "Invalid fire time: 2025-13-01 10:00:00 for notification ID 8"));
  // An absent time is reported as an empty string, hence the two spaces in a row.
  EXPECT_TRUE(Logged(LogLevel::Warning, "Invalid fire time:  for notification ID 9"));
  auto pending = Pending();
  // The good item comes last in the list, so it is scheduled only if the bad ones before it do not
  // end the loop.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].notification.text, "third");
}

// The culture may change how the log shows a time but not how the reply is read. Offsets are
// converted to UTC, so 10:00+02:00 and 03:00-05:00 both become 08:00, and a time without a zone is
// taken as UTC already.
TEST_F(NotificationScheduleTest, ZonesOffsetsAndTheDeviceCulture) {
  struct Case {
    const char* culture;
    const char* fire;
    const char* utc;
    const char* logged;  // the fire time as the log line shows it
  } cases[] = {
      {"invariant", "2025-06-01T10:00:00+02:00", "2025-06-01 08:00:00", "06/01/2025 08:00:00"},
      {"invariant", "2025-06-01T08:00:00Z", "2025-06-01 08:00:00", "06/01/2025 08:00:00"},
      {"invariant", "2025-06-01 08:00:00", "2025-06-01 08:00:00", "06/01/2025 08:00:00"},
      {"invariant", "2025-06-01 03:00:00-05:00", "2025-06-01 08:00:00", "06/01/2025 08:00:00"},
      {"en-US", "2025-06-01 08:00:00", "2025-06-01 08:00:00", "06/01/2025 08:00:00"},
      {"de-DE", "2025-06-01 08:00:00", "2025-06-01 08:00:00", "01.06.2025 08:00:00"},
      {"tr-TR", "2025-06-01 08:00:00", "2025-06-01 08:00:00", "01.06.2025 08:00:00"},
      // A slash date is read one way on every phone: a day-first phone must not make it 6 January.
      {"de-DE", "06/01/2025 08:00", "2025-06-01 08:00:00", "01.06.2025 08:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + c.fire);
    Platform().culture = Culture::Find(c.culture);
    // A month before the fire times, so none of these one-offs is skipped as past.
    SetNow("2025-05-01 00:00:00");
    Answer(Reply::Json("[" + Item(3, "T", "M", c.fire, 0) + "]"));
    ClearLogs();
    StartManager();
    auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].notification.fireTimeUtcMicros, Utc(c.utc));
    EXPECT_TRUE(LoggedContaining(std::string("at ") + c.logged + " repeat=0"));
  }
}

// Text that is not JSON is ignored without a log line, JSON that is not a list is logged as an
// error, and an HTTP error status is logged with its status line. In all three cases the earlier
// schedule stays.
TEST_F(NotificationScheduleTest, OnlyAListReplacesTheSchedule) {
  struct Case {
    const char* what;
    Reply reply;
    bool replaced;  // the earlier schedule is cancelled (and the reply's list scheduled)
    std::optional<LogLine> log;
  } cases[] = {
      {"an empty list cancels everything", Reply::Json("[]"), true, std::nullopt},
      {"an error page", Reply::Text("<html><body>Bad gateway</body></html>"), false, std::nullopt},
      {"an empty body", Reply::Text(""), false, std::nullopt},
      {"an error object sent as a success", Reply::Json(R"({"status":"error","message":"db down"})"), false,
       LogLine{LogLevel::Error, "Notification fetch failed: reply is not a list"}},
      {"an empty object", Reply::Json("{}"), false, LogLine{LogLevel::Error, "Notification fetch failed: reply is not a list"}},
      {"null", Reply::Json("null"), false, LogLine{LogLevel::Error, "Notification fetch failed: reply is not a list"}},
      {"a wrong key", Reply::Json(R"({"status":"error","message":"Unauthorized"})", 401), false,
       LogLine{LogLevel::Error, "Notification fetch failed: HTTP/1.1 401 Unauthorized"}},
      {"a server error", Reply::Text("oops", 500), false,
       LogLine{LogLevel::Error, "Notification fetch failed: HTTP/1.1 500 Internal Server Error"}},
  };
  SetNow("2025-06-01 10:30:00");
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from exactly one earlier entry, because the first row cancels it and the
    // others keep it.
    service.CancelAll();
    service.Schedule({"Earlier", "kept?", "app_icon", Utc("2025-06-03 09:00:00"), std::nullopt}, "default_channel");
    Answer(c.reply);
    ClearLogs();
    StartManager();
    // This works because the only replacing row sends an empty list. A row that replaced the
    // schedule with a filled list would need a different check.
    EXPECT_EQ(Pending().empty(), c.replaced);
    if (c.log)
      EXPECT_EQ(logs(), std::vector<LogLine>{*c.log});
    else
      EXPECT_TRUE(logs().empty());
    // The channel is registered before the fetch, whatever its outcome.
    EXPECT_EQ(service.Channels().size(), 1u);
  }
}

TEST_F(NotificationScheduleTest, ADroppedConnectionKeepsTheSchedule) {
  // 3600000000 microseconds is one hour ahead, so the entry is still to come when the fetch fails.
  service.Schedule({"Earlier", "kept", "app_icon", clock.UtcMicros() + 3600000000LL, std::nullopt}, "default_channel");
  Answer(Reply::Dropped());
  StartManager();
  EXPECT_EQ(Pending().size(), 1u);
  // Only the beginning of the line is compared, which leaves the wording of the connection error
  // open.
  EXPECT_TRUE(LoggedContaining("Notification fetch failed: "));
}

TEST_F(NotificationScheduleTest, TwoManagersLeaveTheLastReplysScheduleWhateverTheSetting) {
  // The manager schedules in spite of this stored 0: the setting has no say in the fetch or in the
  // schedule.
  prefs().SetInt("NotificationEnabled", 0);
  SetNow("2025-06-01 10:30:00");
  // The first request's reply is held back, so it arrives after the second's.
  Answer(Reply::Held(Reply::Json("[" + Item(1, "A", "late reply", "2025-06-02 09:00:00", 0) + "," +
                                 Item(2, "B", "also late", "2025-06-02 10:00:00", 0) + "]")));
  ThenAnswer(Reply::Json("[" + Item(3, "C", "early reply", "2025-06-02 11:00:00", 60) + "]"));
  AddManager();
  AddManager();
  Step();
  // One entry means that the second request has been answered while the first is still held.
  ASSERT_TRUE(PumpUntil([&] { return Pending().size() == 1; }));
  EXPECT_EQ(Pending()[0].notification.text, "early reply");
  server.Release();
  // The late list replaces the early one, giving 2 entries. Had it been added to the schedule,
  // there would be 1 + 2 = 3.
  ASSERT_TRUE(PumpUntil([&] { return Pending().size() == 2; }));
  // Lets any remaining work finish, so that a second round of scheduling would show up in the
  // counts below.
  Settle();
  auto pending = Pending();
  ASSERT_EQ(pending.size(), 2u);  // the late list alone, nothing doubled
  EXPECT_EQ(pending[0].notification.text, "late reply");
  EXPECT_EQ(pending[1].notification.text, "also late");
  EXPECT_EQ(server.RequestsTo(kPath).size(), 2u);
  // Both managers register the channel, but the same id must not appear twice.
  EXPECT_EQ(service.Channels().size(), 1u);
}

TEST_F(NotificationScheduleTest, TheManagerOutlivesItsScene) {
  engine->RegisterScene("First", [](Engine& e) { e.CreateObject("NotificationManager")->AddComponent<NotificationManager>(); });
  engine->RegisterScene("Second", [](Engine&) {});
  Answer(Reply::Json("[]"));
  LoadScene("First");
  Step();
  LoadScene("Second");
  Step();
  // The second scene creates no objects, so a manager found here can only be the one from the
  // first scene.
  EXPECT_NE(engine->FindObjectOfType<NotificationManager>(), nullptr);
  ASSERT_TRUE(Settle());
  // The fetch goes on across the scene change and is not started again by it.
  EXPECT_EQ(server.RequestsTo(kPath).size(), 1u);
}

// The result lies strictly after now, so an occurrence exactly at now moves one period on, and a
// fire time still ahead is returned unchanged. With fire at -10 minutes - 1 and now at 0, ten
// periods reach only -1, so the eleventh gives minute - 1.
TEST(NextOccurrenceAfter, CountsInWholePeriods) {
  const int64_t minute = 60'000'000;
  struct Case {
    int64_t fire, period, now, next;
  } cases[] = {
      {0, minute, 0, minute},
      {0, minute, minute - 1, minute},
      {0, minute, minute, 2 * minute},
      {5 * minute, minute, 0, 5 * minute},
      {-10 * minute - 1, minute, 0, minute - 1},
      {0, minute, INT64_MAX, INT64_MAX},  // saturates instead of wrapping
  };
  for (const Case& c : cases) EXPECT_EQ(NextOccurrenceAfter(c.fire, c.period, c.now), c.next) << c.fire << " " << c.now;
}

}  // namespace
}  // namespace kestrova::testing
