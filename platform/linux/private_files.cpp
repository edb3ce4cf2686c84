/*
 * Creates folders, files and SQLite databases with owner-only permissions and tightens those that
 * already exist.
 */
#include "platform/linux/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kestrova {

bool MakePrivateDir(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  if (::chmod(path.c_str(), 0700) != 0 && error) *error = "cannot make the folder private";
  return true;
}

void MakePrivateFile(const std::string& path) {
  if (path.empty()) return;
  // Without O_TRUNC an existing file keeps its content. O_NOFOLLOW makes the open fail on a
  // symbolic link, whose target is then left alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  ::close(fd);
}

void MakePrivateDatabase(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
  MakePrivateFile(path);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string side = path + suffix;
    // Side files are tightened only where present; creating them is left to SQLite.
    if (::access(side.c_str(), F_OK) == 0) ::chmod(side.c_str(), 0600);
  }
}

}  // namespace kestrova
