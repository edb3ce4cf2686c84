/*
 * Derives reachability from a fresh scan of the network interfaces and keeps one identifier per
 * data folder. Both network queries go through InterfaceUp(), so they agree on airplane mode and
 * on a failed scan. The identifier is taken from memory, then from the file, and otherwise made
 * from random bytes and written back. Clipboard text and opened URLs are held in memory.
 */
#include "platform/linux/device_linux.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/crypto.h"
#include "platform/log.h"

namespace kestrova {
namespace {

// Uppercase hex is refused too, so the accepted form is exactly what RandomHex(16) produces: 16
// bytes, 32 lowercase digits.
bool IsDeviceId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A missing file and an empty first line both give "", which IsDeviceId() refuses, so the caller
// makes a new identifier.
std::string ReadId(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "";
  std::string id;
  std::getline(in, id);
  while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
  return id;
}

// Writes to a temporary file, syncs it and renames it over the target, so a crash leaves either
// no file or a whole one.
bool WriteIdAtomically(const std::string& path, const std::string& id) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string line = id + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  // close() comes first in the expression so that the descriptor is released even after a failed
  // write.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

LinuxDeviceInfo::LinuxDeviceInfo(const BuildSettings& settings, std::string dataFolder)
    : dataFolder_(std::move(dataFolder)),
      apiLevel_(settings.api_level),
      appVersion_(settings.app_version),
      airplaneMode_(settings.airplane_mode) {}

std::optional<bool> LinuxDeviceInfo::InterfaceUp() {
  if (airplaneMode_) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // getifaddrs() may list an interface without an address, so the pointer is checked before its
    // family is read.
    if (!a->ifa_addr) continue;
    int family = a->ifa_addr->sa_family;
    unsigned flags = a->ifa_flags;
    found = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
            !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

std::optional<NetworkReachability> LinuxDeviceInfo::Reachability() {
  auto up = InterfaceUp();
  if (!up) return std::nullopt;
  return *up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

std::optional<bool> LinuxDeviceInfo::NetworkInterfaceAvailable() { return InterfaceUp(); }

std::string LinuxDeviceInfo::DeviceUniqueIdentifier() {
  if (!deviceId_.empty()) return deviceId_;
  std::string path = dataFolder_.empty() ? "device_id" : dataFolder_ + "/device_id";
  std::string id = ReadId(path);
  if (!IsDeviceId(id)) {
    id = RandomHex(16);
    if (!WriteIdAtomically(path, id)) LogWarning("Cannot write " + path + "; the device identifier holds for this run only");
  }
  // Cached even when the write failed, so later calls return the same identifier.
  deviceId_ = id;
  return deviceId_;
}

void LinuxDeviceInfo::OpenURL(const std::string& url) {
  openedUrls_.push_back(url);
  LogInfo("Opening URL: " + url);
}

}  // namespace kestrova
