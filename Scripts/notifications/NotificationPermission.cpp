/*
 * Reads the API level and, where the permission has to be asked for at run time, checks it and
 * then requests it, with no state kept between the steps.
 */
#include "Scripts/notifications/NotificationPermission.h"

#include "platform/services.h"

namespace kestrova {

void NotificationPermission::Start() {
  std::optional<int> level = GetAndroidVersion();
  // Level 32 stops here and 33 goes on; an unknown level asks nothing.
  if (level && *level > 32) RequestNotificationPermission();
}

std::optional<int> NotificationPermission::GetAndroidVersion() {
  AndroidBridge* bridge = Android();
  return bridge ? bridge->ApiLevel() : std::nullopt;
}

void NotificationPermission::RequestNotificationPermission() {
  AndroidBridge* bridge = Android();
  if (!bridge) return;
  std::optional<int> result = bridge->CheckSelfPermission(kPostNotificationsPermission);
  if (!result || *result == 0) return;  // a failed check ends here, as a granted one does
  bridge->CompatRequestPermissions({kPostNotificationsPermission}, 1);
}

}  // namespace kestrova
