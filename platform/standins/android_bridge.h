// The stand-in Android bridge: answers from the phone values of the build settings (`api_level`,
// `android_id`), and can be scripted from tests, failing reads included. Runtime permissions start
// as the setting `notification_permission` says ("granted"; anything else: not granted); each
// check and request is recorded, and a request grants the permission when the setting
// `permission_request_answer` is "grant" (the user's answer; the default refuses).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/android.h"
#include "platform/settings.h"

namespace kestrova {

class StandinAndroidBridge : public AndroidBridge {
 public:
  StandinAndroidBridge() = default;
  explicit StandinAndroidBridge(const BuildSettings& settings);

  std::optional<int> ApiLevel() override;
  std::optional<std::string> GetSecureSetting(std::string_view name) override;
  std::optional<int> CheckSelfPermission(std::string_view permission) override;
  bool ActivityRequestPermissions(const std::vector<std::string>& permissions, int requestCode) override;
  bool CompatRequestPermissions(const std::vector<std::string>& permissions, int requestCode) override;

  struct PermissionRequest {
    std::string via;  // "Activity" or "ActivityCompat"
    std::vector<std::string> permissions;
    int requestCode = 0;
    bool operator==(const PermissionRequest&) const = default;
  };

  // --- scripting
  void SetApiLevel(int level) { apiLevel_ = level; }
  void SetSecureSetting(const std::string& name, const std::string& value) { secure_[name] = value; }
  // A failing call answers nullopt, as a bridge whose Java call threw.
  void FailApiLevel(bool fail) { failApiLevel_ = fail; }
  void FailSecureSettings(bool fail) { failSecure_ = fail; }
  void SetPermissionGranted(const std::string& permission, bool granted);
  void SetGrantOnRequest(bool grant) { grantOnRequest_ = grant; }
  // No current activity (or its calls throw): permission checks and requests fail.
  void FailActivity(bool fail) { failActivity_ = fail; }

  const std::vector<std::string>& permissionChecks() const { return checks_; }
  const std::vector<PermissionRequest>& permissionRequests() const { return requests_; }
  // References opened by a call and not yet released (0 between calls, failures included).
  int openReferences() const { return openRefs_; }

  // How many times each was asked, for tests that check a value is read once.
  int apiLevelReads() const { return apiLevelReads_; }
  int secureSettingReads() const { return secureReads_; }

 private:
  int apiLevel_ = 34;
  std::map<std::string, std::string, std::less<>> secure_;
  bool failApiLevel_ = false;
  bool failSecure_ = false;
  int apiLevelReads_ = 0;
  std::set<std::string, std::less<>> granted_;
  bool grantOnRequest_ = false;
  bool failActivity_ = false;
  std::vector<std::string> checks_;
  std::vector<PermissionRequest> requests_;
  int openRefs_ = 0;
  bool Request(const char* via, const std::vector<std::string>& permissions, int requestCode);
  int secureReads_ = 0;
};

}  // namespace kestrova
