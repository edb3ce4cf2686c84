/*
 * Turns the server's notification list into local notifications. Start registers the channel and
 * then runs the fetch as a task, which waits for one request and checks the reply step by step
 * before it touches the schedule. From the cancel onwards nothing is awaited, so the old schedule
 * is swapped for the new one in a single run. The channel id ties both halves together: items are
 * scheduled on the channel registered first.
 */
#include "Scripts/notifications/NotificationManager.h"

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/JsonHelper.h"
#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/services.h"

namespace kestrova {
namespace {

constexpr const char* kDefaultTitle = "Kestrova";
constexpr const char* kSmallIcon = "app_icon";
constexpr int kDefaultImportance = 3;
constexpr int64_t kMicrosPerMinute = 60LL * 1000000;

}  // namespace

std::string FormatDateTimeForLog(int64_t utcMicros, const Culture& culture) {
  std::string date;
  // Builds the pattern from the order letters: "DMY" with '.' gives "dd.MM.yyyy". A letter other
  // than D or M stands for the year.
  for (char part : culture.dateOrder) {
    if (!date.empty()) date += culture.dateSeparator;
    date += part == 'D' ? "dd" : part == 'M' ? "MM" : "yyyy";
  }
  std::string time = std::string("HH") + culture.timeSeparator + "mm" + culture.timeSeparator + "ss";
  return FormatUtc(utcMicros, date + " " + time);
}

NotificationManager::NotificationManager()
    : apiUrl(BackendUrl("get_notifications.php")), secretKey(Settings().app_key) {}

void NotificationManager::Awake() { engine().DontDestroyOnLoad(&gameObject()); }

void NotificationManager::Start() {
  // Comes before the fetch because Android 8 and later does not show a notification whose channel
  // does not exist.
  CreateNotificationChannel();
  StartCoroutine(FetchAndSchedule());
}

void NotificationManager::CreateNotificationChannel() {
  if (LocalNotifications* service = Platform().notifications)
    service->RegisterChannel({channelId, channelName, channelDescription, kDefaultImportance});
}

Task NotificationManager::FetchAndSchedule() {
  HttpRequest request;
  request.method = "GET";
  request.url = apiUrl;
  request.headers.emplace_back(kAuthKeyHeader, secretKey);
  HttpResponse reply = co_await SendRequest(std::move(request));
  if (!reply.success) {
    LogError("Notification fetch failed: " + reply.error);
    co_return;
  }
  auto tree = ParseJson(reply.body);
  if (!tree) co_return;  // an error page or an empty body: the earlier schedule stays
  // Only a list replaces the schedule: an error object sent with a success status must not
  // wipe every notification the phone holds.
  if (!tree->is_array()) {
    LogError("Notification fetch failed: reply is not a list");
    co_return;
  }
  auto items = JsonHelper::FromJson<NotificationData>(reply.body);
  if (!items) co_return;

  LocalNotifications* service = Platform().notifications;
  if (!service) co_return;
  // Reached only once the list has been read, so each return above keeps the earlier schedule.
  service->CancelAll();
  const int64_t now = engine().clock().UtcMicros();
  for (const NotificationData& item : *items) {
    // Server date-times are read the same way on every phone, whatever its culture.
    std::optional<int64_t> fire = ParseDateTimeUtc(item.fire_time_utc, Culture::Invariant());
    if (!fire) {
      LogWarning("Invalid fire time: " + item.fire_time_utc + " for notification ID " + std::to_string(item.id));
      continue;
    }
    // A one-off due now or earlier is dropped. A repeating item with a past start goes on, since
    // its fire time is worked out again below.
    if (*fire <= now && item.repeat_minutes == 0) continue;

    LocalNotification n;
    n.title = item.title.empty() ? kDefaultTitle : item.title;
    n.text = item.message;
    n.smallIcon = kSmallIcon;
    n.fireTimeUtcMicros = *fire;
    if (item.repeat_minutes > 0) {
      n.repeatIntervalMinutes = item.repeat_minutes;
      // The constant is 64-bit, so the product is too: a daily repeat of 1440 minutes is
      // 86,400,000,000 microseconds, far beyond 32 bits.
      n.fireTimeUtcMicros = NextOccurrenceAfter(*fire, item.repeat_minutes * kMicrosPerMinute, now);
    }
    int id = service->Schedule(n, channelId);
    LogInfo("Scheduled (ID " + std::to_string(id) + ") '" + item.message + "' at " +
            FormatDateTimeForLog(n.fireTimeUtcMicros, DeviceCulture()) + " repeat=" + std::to_string(item.repeat_minutes));
  }
}

}  // namespace kestrova
