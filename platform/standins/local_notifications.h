// The stand-in local notifications service. The schedule and the channels are kept in a SQLite
// file in the app's data folder, so that, as on a phone, the schedule survives the app's restart:
//   channels(id TEXT PRIMARY KEY, name, description, importance)
//   scheduled(id INTEGER PRIMARY KEY AUTOINCREMENT, channel_id, title, text, small_icon,
//             fire_time_utc INTEGER (microseconds since the Unix epoch), repeat_minutes INTEGER or NULL)
//   delivered(id INTEGER PRIMARY KEY AUTOINCREMENT, notification_id, title, text, delivered_at_utc)
// While the app runs, the main loop calls DeliverDue(): a due notification goes to the presenter
// (the desktop's notification service) and is noted in `delivered` (the latest 200 rows are kept).
// At most 500 notifications are pending at a time; Schedule answers -1 beyond that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/notifications.h"

struct sqlite3;

namespace kestrova {

// Where a due notification is shown.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  virtual void Present(const std::string& title, const std::string& text, const std::string& icon) = 0;
  // Called from the main loop each frame: reports what happened to earlier presentations.
  virtual void Poll() {}
};

// A presenter that only writes the notification to the log.
class LogNotificationPresenter final : public NotificationPresenter {
 public:
  void Present(const std::string& title, const std::string& text, const std::string& icon) override;
};

class StandinLocalNotifications final : public LocalNotifications {
 public:
  struct Scheduled {
    int id = 0;
    std::string channelId;
    LocalNotification notification;
  };
  struct Delivery {
    int notificationId = 0;
    std::string title;
    std::string text;
    int64_t deliveredAtUtcMicros = 0;
  };

  // `path` is the database file (conventionally PathInFolder(data folder)) or ":memory:".
  // `presenter` may be null (deliveries are then only noted). On failure ok() is false, error()
  // says why, and every operation does nothing (Schedule answers -1).
  StandinLocalNotifications(const std::string& path, const ClockSource& clock, NotificationPresenter* presenter);
  ~StandinLocalNotifications() override;
  StandinLocalNotifications(const StandinLocalNotifications&) = delete;
  StandinLocalNotifications& operator=(const StandinLocalNotifications&) = delete;

  static std::string PathInFolder(const std::string& folder);  // "<folder>/notifications.sqlite"
  bool ok() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }

  void RegisterChannel(const NotificationChannel& channel) override;
  void CancelAll() override;
  int Schedule(const LocalNotification& notification, const std::string& channelId) override;

  // Presents every notification whose fire time is not later than the clock's UTC time. A
  // one-off then leaves the schedule; a repeating one moves to its first occurrence after now
  // (occurrences missed while the app was not running are shown once, not one by one). Cheap
  // when nothing is due. Returns how many were presented.
  int DeliverDue();

  // --- inspection, in id order
  std::vector<Scheduled> Pending() const;
  std::vector<NotificationChannel> Channels() const;
  std::vector<Delivery> Deliveries() const;

 private:
  void RefreshNextDue();
  bool Exec(const char* sql);

  const ClockSource& clock_;
  NotificationPresenter* presenter_;
  sqlite3* db_ = nullptr;
  std::string error_;
  int64_t nextDue_ = INT64_MAX;
  bool fullReported_ = false;
};

}  // namespace kestrova
