/*
 * Checks a notification schedule kept in a file, a size limit on that schedule, and a desktop
 * notifier's fallback to the log. The fixture gives each test an empty folder, a virtual clock and
 * a recording presenter. Schedule() stores entries, DeliverDue() passes those that are due at the
 * clock's time to the presenter, and Pending() and Deliveries() read back what is left and what
 * was shown. The last two tests do without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/standins/desktop_notifier.h"
#include "platform/standins/local_notifications.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Schedule times are in microseconds, while clock.Advance() takes seconds.
constexpr int64_t kSecond = 1000000;

class RecordingPresenter : public NotificationPresenter {
 public:
  void Present(const std::string& title, const std::string& text, const std::string& icon) override {
    shown.push_back(title + "|" + text + "|" + icon);
  }
  std::vector<std::string> shown;
};

class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Tests in one process share the folder,
    // so it is emptied first.
    dir = fs::temp_directory_path() / ("kestrova-notifications-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = StandinLocalNotifications::PathInFolder(dir.string());
  }
  void TearDown() override { fs::remove_all(dir); }
  LocalNotification At(const std::string& title, int64_t fire, std::optional<int> repeat = std::nullopt) {
    return {title, title + " text", "app_icon", fire, repeat};
  }

  fs::path dir;
  std::string path;
  VirtualClock clock{*ParseDateTimeUtc("2025-06-01 10:00:00")};
  RecordingPresenter presenter;
};

TEST_F(LocalNotificationsTest, TheScheduleSurvivesARestart) {
  int first = 0;
  {
    // The inner scope destroys this service before the path is opened again, so the entries read
    // later must come from the file.
    StandinLocalNotifications service(path, clock, &presenter);
    ASSERT_TRUE(service.ok()) << service.error();
    service.RegisterChannel({"default_channel", "Default Channel", "App notifications", 3});
    first = service.Schedule(At("once", clock.UtcMicros() + 60 * kSecond), "default_channel");
    service.Schedule(At("hourly", clock.UtcMicros() + 30 * kSecond, 60), "default_channel");
    EXPECT_GT(first, 0);
  }
  StandinLocalNotifications reopened(path, clock, &presenter);
  auto pending = reopened.Pending();
  ASSERT_EQ(pending.size(), 2u);
  // "once" fires after "hourly" but comes first: the list is not sorted by fire time.
  EXPECT_EQ(pending[0].id, first);
  EXPECT_EQ(pending[0].notification.title, "once");
  EXPECT_EQ(pending[1].notification.repeatIntervalMinutes, 60);
  EXPECT_EQ(reopened.Channels().size(), 1u);
  // Ids are never handed out twice, even after everything was cancelled.
  reopened.CancelAll();
  EXPECT_TRUE(reopened.Pending().empty());
  // pending was copied before CancelAll(), so it still holds the highest id given out.
  EXPECT_GT(reopened.Schedule(At("later", clock.UtcMicros() + kSecond), "default_channel"), pending[1].id);
}

TEST_F(LocalNotificationsTest, DueNotificationsAreShownOnceAndRepeatsMoveOn) {
  StandinLocalNotifications service(path, clock, &presenter);
  const int64_t now = clock.UtcMicros();
  service.Schedule(At("once", now + 1 * kSecond), "c");
  service.Schedule(At("minutely", now + 2 * kSecond, 1), "c");
  service.Schedule(At("tomorrow", now + 86400 * kSecond), "c");

  EXPECT_EQ(service.DeliverDue(), 0);
  clock.Advance(1);
  // The clock now stands exactly at the fire time, and that already counts as due.
  EXPECT_EQ(service.DeliverDue(), 1);
  EXPECT_EQ(presenter.shown, std::vector<std::string>{"once|once text|app_icon"});
  clock.Advance(1);
  EXPECT_EQ(service.DeliverDue(), 1);
  EXPECT_EQ(service.DeliverDue(), 0);  // shown once per occurrence
  // Ten minutes without the app running: the missed occurrences are shown once, then the
  // series goes on at its own phase.
  clock.Advance(600.5);
  // The clock is at 602.5 s. The ten occurrences from 62 s to 602 s give one delivery.
  EXPECT_EQ(service.DeliverDue(), 1);
  auto pending = service.Pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].notification.title, "minutely");
  // 2 s + 11 * 60 s = 662 s, the first step of the series past 602.5 s.
  EXPECT_EQ(pending[0].notification.fireTimeUtcMicros, now + 2 * kSecond + 11 * 60 * kSecond);
  auto deliveries = service.Deliveries();
  ASSERT_EQ(deliveries.size(), 3u);
  EXPECT_EQ(deliveries[0].title, "once");
  // A delivery records when it was shown (602.5 s), not when it was due.
  EXPECT_EQ(deliveries[2].deliveredAtUtcMicros, clock.UtcMicros());
}

TEST_F(LocalNotificationsTest, AnUnopenableFileFailsCleanly) {
  // The parent folder does not exist, so the file cannot be created.
  StandinLocalNotifications service((dir / "missing" / "n.sqlite").string(), clock, &presenter);
  EXPECT_FALSE(service.ok());
  EXPECT_FALSE(service.error().empty());
  EXPECT_EQ(service.Schedule(At("x", 0), "c"), -1);
  service.CancelAll();
  EXPECT_EQ(service.DeliverDue(), 0);
  EXPECT_TRUE(service.Pending().empty());
}

TEST(DesktopNotifier, WithoutADesktopServiceTheNotificationIsLogged) {
  std::vector<std::string> lines;
  LogSink previous = SetLogSink([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The value is copied because unsetenv() may invalidate the pointer; bus is later only tested
  // for null.
  std::string saved = bus ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  {
    DesktopNotifier notifier;
    notifier.Present("Daily raffle", "A new daily raffle has started!", "app_icon");
    // The fallback line may come only from a later Poll(), so this waits up to 200 * 10 ms = 2 s.
    for (int i = 0; i < 200 && lines.empty(); ++i) {
      notifier.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  // The sink writes into the local lines, so it must be replaced before the test returns.
  SetLogSink(previous);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Notification (no desktop notification service): Daily raffle: A new daily raffle has started!"});
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST(LocalNotificationsLimit, AFullScheduleRefusesMore) {
  VirtualClock clock;
  StandinLocalNotifications service(":memory:", clock, nullptr);
  int last = 0;
  for (int i = 0; i < 500; ++i) last = service.Schedule({"t", "m", "app_icon", clock.UtcMicros() + 1000000, std::nullopt}, "c");
  EXPECT_GT(last, 0);
  EXPECT_EQ(service.Schedule({"t", "one too many", "app_icon", clock.UtcMicros() + 1000000, std::nullopt}, "c"), -1);
  EXPECT_EQ(service.Pending().size(), 500u);
  service.CancelAll();
  // The limit counts pending entries, not ids handed out, so cancelling makes room.
  EXPECT_GT(service.Schedule({"t", "room again", "app_icon", clock.UtcMicros() + 1000000, std::nullopt}, "c"), 0);
}

}  // namespace
}  // namespace kestrova
