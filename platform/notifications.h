// The phone's local notifications service: channels, a schedule of notifications that fire at a
// UTC instant (optionally repeating), and cancelling everything the app scheduled. The schedule
// belongs to the service, not to the app: it outlives the app's run.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kestrova {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // 3: the service's default importance
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::string smallIcon;
  int64_t fireTimeUtcMicros = 0;            // a UTC instant (microseconds since the Unix epoch)
  std::optional<int> repeatIntervalMinutes;  // set: fires again every so many minutes
};

class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  // Registers the channel; registering an id again replaces its name, description and importance.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  // Cancels every notification this app scheduled.
  virtual void CancelAll() = 0;
  // Schedules `notification` on `channelId` and returns the service's id for it (> 0), or -1
  // when the service could not keep it.
  virtual int Schedule(const LocalNotification& notification, const std::string& channelId) = 0;
};

// The first occurrence later than `now` of a series that starts at `fire` and repeats every
// `periodMicros` (> 0): `fire` itself when it is already later than `now`. Computed in integer
// arithmetic, so a start decades back costs no more than one yesterday; saturates at std::numeric_limits<int64_t>::max().
inline int64_t NextOccurrenceAfter(int64_t fire, int64_t periodMicros, int64_t now) {
  if (fire > now || periodMicros <= 0) return fire;
  // now - fire may not fit in int64 for extreme inputs: work in unsigned.
  uint64_t behind = static_cast<uint64_t>(now) - static_cast<uint64_t>(fire);
  uint64_t steps = behind / static_cast<uint64_t>(periodMicros) + 1;
  uint64_t room = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - static_cast<uint64_t>(fire);
  if (steps > room / static_cast<uint64_t>(periodMicros)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(static_cast<uint64_t>(fire) + steps * static_cast<uint64_t>(periodMicros));
}

// Components reach the service through Platform().notifications (platform/services.h); it is
// nullptr on a platform without one, and callers then schedule nothing.

}  // namespace kestrova
