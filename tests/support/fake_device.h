// A scriptable phone for tests: reachability and the interface test can be set or made to fail,
// the clipboard is plain state, and opened URLs are recorded instead of opened. Unlike the real
// device it logs nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "platform/settings.h"

namespace kestrova::testing {

class FakeDevice final : public DeviceInfo {
 public:
  FakeDevice() = default;
  // API level and app version from the settings, like the real device.
  FakeDevice(const BuildSettings& settings, std::string dataFolder)
      : apiLevel_(settings.api_level), appVersion_(settings.app_version), dataFolder_(std::move(dataFolder)) {}

  // --- scripting
  // nullopt makes the platform's test fail.
  void SetReachability(std::optional<NetworkReachability> r) { reachability_ = r; }
  void SetNetworkInterfaceAvailable(std::optional<bool> available) { interface_ = available; }
  void SetOnline() {
    reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    interface_ = true;
  }
  // As in airplane mode: not reachable, no interface.
  void SetOffline() {
    reachability_ = NetworkReachability::NotReachable;
    interface_ = false;
  }
  void SetDeviceUniqueIdentifier(std::string id) { deviceId_ = std::move(id); }
  void SetApiLevel(int level) { apiLevel_ = level; }
  void SetAppVersion(std::string version) { appVersion_ = std::move(version); }
  void SetDataFolder(std::string folder) { dataFolder_ = std::move(folder); }

  // --- what the app did
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  void ClearOpenedUrls() { openedUrls_.clear(); }
  // Every text written to the clipboard, in order.
  const std::vector<std::string>& clipboardWrites() const { return clipboardWrites_; }

  // --- DeviceInfo
  std::optional<NetworkReachability> Reachability() override { return reachability_; }
  std::optional<bool> NetworkInterfaceAvailable() override { return interface_; }
  std::string DeviceUniqueIdentifier() override { return deviceId_; }
  int ApiLevel() override { return apiLevel_; }
  std::string AppVersion() override { return appVersion_; }
  std::string DataFolder() override { return dataFolder_; }
  std::string GetClipboard() override { return clipboard_; }
  void SetClipboard(const std::string& text) override {
    clipboard_ = text;
    clipboardWrites_.push_back(text);
  }
  void OpenURL(const std::string& url) override { openedUrls_.push_back(url); }

 private:
  std::optional<NetworkReachability> reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::optional<bool> interface_ = true;
  std::string deviceId_ = "0123456789abcdef0123456789abcdef";
  int apiLevel_ = 34;
  std::string appVersion_ = "1.0.0";
  std::string dataFolder_;
  std::string clipboard_;
  std::vector<std::string> openedUrls_;
  std::vector<std::string> clipboardWrites_;
};

// The name used in the platform notes.
using ScriptedDeviceInfo = FakeDevice;

}  // namespace kestrova::testing
