// What this machine reports as the phone. Reachability comes from the network interfaces; the
// build settings supply the API level, the app version and an airplane-mode switch. Opening a
// URL is headless for now: it is recorded and logged ("Opening URL: <url>").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/settings.h"

namespace kestrova {

class LinuxDeviceInfo final : public DeviceInfo {
 public:
  // `dataFolder` holds `device_id`, made on first use and kept for the install.
  LinuxDeviceInfo(const BuildSettings& settings, std::string dataFolder);

  // LocalAreaNetwork when an interface is up, running, not loopback and has an address;
  // NotReachable otherwise, and always in airplane mode; nullopt when the interfaces cannot be
  // read.
  std::optional<NetworkReachability> Reachability() override;
  std::optional<bool> NetworkInterfaceAvailable() override;
  // 32 lowercase hex digits, read from <data folder>/device_id or made and written there. When
  // the file cannot be written the identifier still holds for this run.
  std::string DeviceUniqueIdentifier() override;
  int ApiLevel() override { return apiLevel_; }
  std::string AppVersion() override { return appVersion_; }
  std::string DataFolder() override { return dataFolder_; }
  std::string GetClipboard() override { return clipboard_; }
  void SetClipboard(const std::string& text) override { clipboard_ = text; }
  void OpenURL(const std::string& url) override;

  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

 private:
  std::optional<bool> InterfaceUp();

  std::string dataFolder_;
  int apiLevel_;
  std::string appVersion_;
  bool airplaneMode_;
  std::string deviceId_;
  std::string clipboard_;
  std::vector<std::string> openedUrls_;
};

}  // namespace kestrova
