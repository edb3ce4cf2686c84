// The notification schedule: when its scene starts, the manager registers the app's notification
// channel, fetches the server's list of notifications and replaces the local notifications
// service's schedule with it. Every manager object survives scene changes (there is no single
// instance); each fetches once. The app itself keeps nothing of the schedule.
#pragma once

#include <cstdint>
#include <string>

#include "platform/culture.h"
#include "platform/engine.h"
#include "platform/json.h"

namespace kestrova {

struct NotificationData {
  int32_t id = 0;
  std::string title;
  std::string message;
  std::string fire_time_utc;
  int32_t repeat_minutes = 0;

  static void ReadFrom(const Json& j, NotificationData& r) {
    ReadField(j, "id", r.id);
    ReadField(j, "title", r.title);
    ReadField(j, "message", r.message);
    ReadField(j, "fire_time_utc", r.fire_time_utc);
    ReadField(j, "repeat_minutes", r.repeat_minutes);
  }
};

class NotificationManager : public Component {
 public:
  NotificationManager();

  // Set in the scene when other values are wanted.
  std::string apiUrl;
  std::string secretKey;
  std::string channelId = "default_channel";
  std::string channelName = "Default Channel";
  std::string channelDescription = "App notifications";

  void Awake() override;
  void Start() override;

  void CreateNotificationChannel();
  // Fetches the list and, on a reply that is a JSON array, cancels every scheduled notification
  // and schedules the list's items. A failed fetch, a body that is not JSON and JSON that is not
  // an array all leave the earlier schedule as it is.
  Task FetchAndSchedule();
};

// A UTC instant as date and time in `culture`'s short forms ("06/01/2025 11:00:00" invariant,
// "01.06.2025 11:00:00" de-DE), for log lines.
std::string FormatDateTimeForLog(int64_t utcMicros, const Culture& culture);

}  // namespace kestrova
