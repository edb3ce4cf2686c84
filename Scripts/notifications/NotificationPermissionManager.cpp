/*
 * Reads the API level at start and passes the permission request straight to the activity, keeping
 * no state.
 */
#include "Scripts/notifications/NotificationPermissionManager.h"

#include "Scripts/notifications/NotificationPermission.h"
#include "platform/services.h"

namespace kestrova {

void NotificationPermissionManager::Start() {
  std::optional<int> level = AndroidVersion();
  // Level 33 is the first to pass; off Android the level is empty and nothing is requested.
  if (level && *level > 32) RequestNotificationPermission();
}

std::optional<int> NotificationPermissionManager::AndroidVersion() {
  AndroidBridge* bridge = Android();
  return bridge ? bridge->ApiLevel() : std::nullopt;
}

void NotificationPermissionManager::RequestNotificationPermission() {
  if (AndroidBridge* bridge = Android()) bridge->ActivityRequestPermissions({kPostNotificationsPermission}, 0);
}

}  // namespace kestrova
