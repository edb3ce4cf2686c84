// The engine's bridge to the Android APIs: what the app reads from the phone's own Java side.
// On a phone it calls through JNI; elsewhere the stand-in of platform/standins answers from the
// build settings. Every call may fail (the class or the activity is missing, the call throws);
// a failure comes back as nullopt, never as an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;

  // SDK_INT of android.os.Build$VERSION.
  virtual std::optional<int> ApiLevel() = 0;

  // Settings.Secure.getString on the current activity's content resolver, for `name`
  // ("android_id"). A setting that is not there reads as "".
  virtual std::optional<std::string> GetSecureSetting(std::string_view name) = 0;
};

// Components reach the bridge through Android() of platform/services.h, which is nullptr on a
// platform without one.

}  // namespace kestrova
