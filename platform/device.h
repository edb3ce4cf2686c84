// What the phone reports of itself, and the few OS actions the app asks for.
#pragma once

#include <optional>
#include <string>

namespace kestrova {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class DeviceInfo {
 public:
  virtual ~DeviceInfo() = default;
  // nullopt when the platform's test fails.
  virtual std::optional<NetworkReachability> Reachability() = 0;
  virtual std::optional<bool> NetworkInterfaceAvailable() = 0;
  // Made once per install and kept in the data folder.
  virtual std::string DeviceUniqueIdentifier() = 0;
  virtual int ApiLevel() = 0;
  virtual std::string AppVersion() = 0;
  virtual std::string DataFolder() = 0;
  virtual std::string GetClipboard() = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  virtual void OpenURL(const std::string& url) = 0;
};

}  // namespace kestrova
