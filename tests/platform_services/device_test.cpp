/*
 * Runs LinuxDeviceInfo against a real temporary folder to check how its identifier is made, stored
 * and replaced, what it reports about the network, and how settings, clipboard text and opened
 * URLs read back. The fixture gives each test a folder of its own and collects log output in a
 * vector, so tests can count warnings and messages. Building a second object on the same folder
 * stands for a restart of the program.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/linux/device_linux.h"
#include "platform/log.h"

namespace kestrova {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() {
    // Process id and random number together keep test runs that overlap from sharing a device_id
    // file.
    dir = std::filesystem::temp_directory_path() /
          ("kestrova-device-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    settings.api_level = 29;
    settings.app_version = "1.2.3";
    // The sink writes into this fixture's logs, so the destructor has to put the previous sink
    // back before the fixture's members go away.
    previous = SetLogSink([this](LogLevel l, std::string_view t) { logs.emplace_back(l, std::string(t)); });
  }
  ~DeviceTest() override {
    SetLogSink(previous);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  BuildSettings settings;
  LogSink previous;
  std::vector<std::pair<LogLevel, std::string>> logs;
};

TEST_F(DeviceTest, IdentifierIsMadeOnceAndKeptInTheDataFolder) {
  std::string id;
  {
    LinuxDeviceInfo d(settings, dir.string());
    id = d.DeviceUniqueIdentifier();
    EXPECT_EQ(d.DeviceUniqueIdentifier(), id);
  }
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  std::ifstream file(dir / "device_id");
  std::string stored;
  std::getline(file, stored);
  EXPECT_EQ(stored, id);
  EXPECT_EQ(LinuxDeviceInfo(settings, dir.string()).DeviceUniqueIdentifier(), id);  // a new run

  auto other = dir / "other";
  std::filesystem::create_directories(other);
  EXPECT_NE(LinuxDeviceInfo(settings, other.string()).DeviceUniqueIdentifier(), id);  // another install

  // A file whose content is not an identifier must be replaced with a fresh one, not handed back
  // or treated as an error.
  std::ofstream(dir / "device_id") << "not an id\n";
  std::string replaced = LinuxDeviceInfo(settings, dir.string()).DeviceUniqueIdentifier();
  EXPECT_EQ(replaced.size(), 32u);
  EXPECT_NE(replaced, id);
}

TEST_F(DeviceTest, UnwritableFolderStillGivesAStableIdForTheRun) {
  // The test creates neither level of this path, so the id cannot be stored. The object has to
  // remember it: the second call returns the same text, and both calls together leave one warning.
  LinuxDeviceInfo d(settings, (dir / "missing" / "deeper").string());
  std::string id = d.DeviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(d.DeviceUniqueIdentifier(), id);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].first, LogLevel::Warning);
}

TEST_F(DeviceTest, ReachabilityFollowsInterfacesAndAirplaneMode) {
  LinuxDeviceInfo d(settings, dir.string());
  auto reach = d.Reachability();
  auto iface = d.NetworkInterfaceAvailable();
  ASSERT_TRUE(reach.has_value());
  ASSERT_TRUE(iface.has_value());
  // The expected value is taken from the interface check, so the test passes on a machine with or
  // without a network.
  EXPECT_EQ(*reach, *iface ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable);

  settings.airplane_mode = true;
  LinuxDeviceInfo airplane(settings, dir.string());
  EXPECT_EQ(airplane.Reachability(), NetworkReachability::NotReachable);
  EXPECT_EQ(airplane.NetworkInterfaceAvailable(), false);
}

TEST_F(DeviceTest, SettingsClipboardAndUrls) {
  LinuxDeviceInfo d(settings, dir.string());
  EXPECT_EQ(d.ApiLevel(), 29);
  EXPECT_EQ(d.AppVersion(), "1.2.3");
  EXPECT_EQ(d.DataFolder(), dir.string());
  EXPECT_EQ(d.GetClipboard(), "");
  d.SetClipboard("lid: L1 ✅");
  EXPECT_EQ(d.GetClipboard(), "lid: L1 ✅");
  d.OpenURL("https://store.example/details?id=com.brackwell.kestrova");
  d.OpenURL("https://kestrova.example/");
  EXPECT_EQ(d.openedUrls(),
            (std::vector<std::string>{"https://store.example/details?id=com.brackwell.kestrova", "https://kestrova.example/"}));
  // The two OpenURL calls account for both entries; reading and setting the clipboard log nothing.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0], std::make_pair(LogLevel::Info, std::string("Opening URL: https://store.example/details?id=com.brackwell.kestrova")));
}

}  // namespace
}  // namespace kestrova
