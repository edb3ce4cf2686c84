/*
 * Plays the phone's side of settings and permission calls from state held in memory. The settings
 * constructor and the scripting setters fill the value map, the set of granted permissions and the
 * failure switches; the queries read them and count or record what was asked. Both ways to request
 * a permission meet in Request, and a grant made there is what a later CheckSelfPermission sees.
 */
#include "platform/standins/android_bridge.h"

namespace kestrova {

StandinAndroidBridge::StandinAndroidBridge(const BuildSettings& settings) : apiLevel_(settings.api_level) {
  if (!settings.android_id.empty()) secure_["android_id"] = settings.android_id;
  auto setting = [&](const char* key) {
    auto it = settings.extra.find(key);
    return it == settings.extra.end() ? std::string() : it->second;
  };
  if (setting("notification_permission") == "granted") granted_.insert("android.permission.POST_NOTIFICATIONS");
  grantOnRequest_ = setting("permission_request_answer") == "grant";
}

std::optional<int> StandinAndroidBridge::ApiLevel() {
  // Counted before the failure switch is looked at, so failed reads count too.
  ++apiLevelReads_;
  if (failApiLevel_) return std::nullopt;
  return apiLevel_;
}

std::optional<std::string> StandinAndroidBridge::GetSecureSetting(std::string_view name) {
  ++secureReads_;
  if (failSecure_) return std::nullopt;
  auto it = secure_.find(name);
  // A name that was never set answers an empty string; nullopt is kept for a failed read.
  return it == secure_.end() ? std::string() : it->second;
}

namespace {

// Counts the Java references a call holds, and gives them back however the call ends.
struct ScopedRefs {
  int& open;
  int held = 0;
  void Take(int n) {
    open += n;
    held += n;
  }
  // Gives back only what this call took, so a return before Take leaves the counter unchanged.
  ~ScopedRefs() { open -= held; }
};

}  // namespace

void StandinAndroidBridge::SetPermissionGranted(const std::string& permission, bool granted) {
  if (granted)
    granted_.insert(permission);
  else
    granted_.erase(permission);
}

std::optional<int> StandinAndroidBridge::CheckSelfPermission(std::string_view permission) {
  ScopedRefs refs{openRefs_};
  // A failed check is not recorded in checks_.
  if (failActivity_) return std::nullopt;
  refs.Take(2);  // the activity and its application context
  checks_.emplace_back(permission);
  // Android's own values: 0 is PERMISSION_GRANTED, -1 is PERMISSION_DENIED.
  return granted_.count(permission) ? 0 : -1;
}

bool StandinAndroidBridge::Request(const char* via, const std::vector<std::string>& permissions, int requestCode) {
  ScopedRefs refs{openRefs_};
  if (failActivity_) return false;
  refs.Take(2);  // the activity and the permission array
  requests_.push_back({via, permissions, requestCode});
  if (grantOnRequest_)
    for (const std::string& p : permissions) granted_.insert(p);
  // True means that the request was made, not that it was granted.
  return true;
}

bool StandinAndroidBridge::ActivityRequestPermissions(const std::vector<std::string>& permissions, int requestCode) {
  return Request("Activity", permissions, requestCode);
}

bool StandinAndroidBridge::CompatRequestPermissions(const std::vector<std::string>& permissions, int requestCode) {
  return Request("ActivityCompat", permissions, requestCode);
}

}  // namespace kestrova
