// The app's data folder and preference database are readable by this user only, also when an
// older run left them looser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/prefs_sqlite.h"
#include "platform/linux/private_files.h"
#include "platform/linux/secret_memory.h"

namespace kestrova::testing {
namespace {

// Returns the permission bits without the file type, or -1 if the path cannot be read, which
// equals no mode expected here.
int ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

class PrivateFilesTest : public ::testing::Test {
 protected:
  // Clears leftovers under the same process id but creates nothing, so each test starts without
  // the folder and MakePrivateDir has to make it.
  PrivateFilesTest() {
    dir_ = std::filesystem::temp_directory_path() / ("kestrova-private-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
  }
  ~PrivateFilesTest() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PrivateFilesTest, TheDataFolderIsMadePrivateNewOrOld) {
  // Both a and data are missing at this point, so the parent folders must be created as well.
  const std::string data = (dir_ / "a" / "data").string();
  ASSERT_TRUE(MakePrivateDir(data));
  EXPECT_EQ(ModeOf(data), 0700);
  ::chmod(data.c_str(), 0755);
  // The folder now exists with mode 0755; the second call must still succeed and bring it back to
  // 0700.
  ASSERT_TRUE(MakePrivateDir(data));
  EXPECT_EQ(ModeOf(data), 0700);
}

TEST_F(PrivateFilesTest, APreferenceDatabaseIsCreatedPrivateAndAnOldOneTightened) {
  ASSERT_TRUE(MakePrivateDir(dir_.string()));
  const std::string prefs = SqlitePrefStore::PathInFolder(dir_.string());
  // An older run left it world-readable.
  std::ofstream(prefs).close();
  ::chmod(prefs.c_str(), 0644);
  {
    // The empty file left by the older run is a valid empty database to SQLite, so the store opens
    // it and only the mode needs to change, from 0644 to 0600.
    MemorySecretStore secrets;
    SqlitePrefStore store(prefs, secrets);
    ASSERT_TRUE(store.ok()) << store.error();
    store.SetString("device_id", "d-1");
  }
  EXPECT_EQ(ModeOf(prefs), 0600);

  // No file exists under this name, so the mode checked below comes from the store's own creation
  // of it.
  const std::string fresh = (dir_ / "fresh.sqlite").string();
  {
    MemorySecretStore secrets;
    SqlitePrefStore store(fresh, secrets);
    ASSERT_TRUE(store.ok());
  }
  EXPECT_EQ(ModeOf(fresh), 0600);
}

}  // namespace
}  // namespace kestrova::testing
