// Asks for the notification permission when its scene starts, on Android 13 (API level 33) and
// later: checks first, and requests (request code 1) only when it is not granted. The answer is
// not observed and nothing is stored; a failing Android call ends the start quietly.
#pragma once

#include <optional>

#include "platform/engine.h"

namespace kestrova {

inline constexpr const char* kPostNotificationsPermission = "android.permission.POST_NOTIFICATIONS";

class NotificationPermission : public Component {
 public:
  void Start() override;
  // SDK_INT of android.os.Build$VERSION; nullopt off Android or when the call fails.
  std::optional<int> GetAndroidVersion();

 private:
  void RequestNotificationPermission();
};

}  // namespace kestrova
