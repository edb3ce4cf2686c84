#include "platform/standins/android_bridge.h"

namespace kestrova {

StandinAndroidBridge::StandinAndroidBridge(const BuildSettings& settings) : apiLevel_(settings.api_level) {
  if (!settings.android_id.empty()) secure_["android_id"] = settings.android_id;
}

std::optional<int> StandinAndroidBridge::ApiLevel() {
  ++apiLevelReads_;
  if (failApiLevel_) return std::nullopt;
  return apiLevel_;
}

std::optional<std::string> StandinAndroidBridge::GetSecureSetting(std::string_view name) {
  ++secureReads_;
  if (failSecure_) return std::nullopt;
  auto it = secure_.find(name);
  return it == secure_.end() ? std::string() : it->second;
}

}  // namespace kestrova
