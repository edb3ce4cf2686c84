// Requests the notification permission when its scene starts, on Android 13 (API level 33) and
// later, without asking first whether it is granted (request code 0). The answer is not observed
// and nothing is stored; a failing Android call ends the start quietly.
#pragma once

#include <optional>

#include "platform/engine.h"

namespace kestrova {

class NotificationPermissionManager : public Component {
 public:
  void Start() override;
  // SDK_INT of android.os.Build$VERSION; nullopt off Android or when the call fails.
  std::optional<int> AndroidVersion();

 private:
  void RequestNotificationPermission();
};

}  // namespace kestrova
