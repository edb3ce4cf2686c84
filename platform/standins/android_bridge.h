// The stand-in Android bridge: answers from the phone values of the build settings (`api_level`,
// `android_id`), and can be scripted from tests, failing reads included.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/android.h"
#include "platform/settings.h"

namespace kestrova {

class StandinAndroidBridge : public AndroidBridge {
 public:
  StandinAndroidBridge() = default;
  explicit StandinAndroidBridge(const BuildSettings& settings);

  std::optional<int> ApiLevel() override;
  std::optional<std::string> GetSecureSetting(std::string_view name) override;

  // --- scripting
  void SetApiLevel(int level) { apiLevel_ = level; }
  void SetSecureSetting(const std::string& name, const std::string& value) { secure_[name] = value; }
  // A failing call answers nullopt, as a bridge whose Java call threw.
  void FailApiLevel(bool fail) { failApiLevel_ = fail; }
  void FailSecureSettings(bool fail) { failSecure_ = fail; }

  // How many times each was asked, for tests that check a value is read once.
  int apiLevelReads() const { return apiLevelReads_; }
  int secureSettingReads() const { return secureReads_; }

 private:
  int apiLevel_ = 34;
  std::map<std::string, std::string, std::less<>> secure_;
  bool failApiLevel_ = false;
  bool failSecure_ = false;
  int apiLevelReads_ = 0;
  int secureReads_ = 0;
};

}  // namespace kestrova
