// The engine's bridge to the Android APIs: what the app reads from the phone's own Java side.
// On a phone it calls through JNI; elsewhere the stand-in of platform/standins answers from the
// build settings. Every call may fail (the class or the activity is missing, the call throws);
// a failure comes back as nullopt, never as an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;

  // SDK_INT of android.os.Build$VERSION.
  virtual std::optional<int> ApiLevel() = 0;

  // Settings.Secure.getString on the current activity's content resolver, for `name`
  // ("android_id"). A setting that is not there reads as "".
  virtual std::optional<std::string> GetSecureSetting(std::string_view name) = 0;

  // Runtime permissions. Each call opens the current activity (and what it needs of it) and
  // releases those references when it returns, failures included.
  //
  // checkSelfPermission on the current activity's application context: 0 when granted,
  // -1 when not.
  virtual std::optional<int> CheckSelfPermission(std::string_view permission) { return std::nullopt; }
  // The current activity's own requestPermissions(String[], int). False when the call failed.
  virtual bool ActivityRequestPermissions(const std::vector<std::string>& permissions, int requestCode) {
    return false;
  }
  // androidx.core.app.ActivityCompat.requestPermissions(activity, String[], int) with the current
  // activity. False when the call failed.
  virtual bool CompatRequestPermissions(const std::vector<std::string>& permissions, int requestCode) {
    return false;
  }
};

// Components reach the bridge through Android() of platform/services.h, which is nullptr on a
// platform without one.

}  // namespace kestrova
