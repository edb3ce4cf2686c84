// A screenshot shows whatever is on the screen (e-mail, balances): only this user may read it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/shell/screenshot.h"

namespace kestrova::shell {
namespace {

TEST(ScreenshotFile, IsWrittenReadableByItsOwnerOnly) {
  Texture image;
  image.width = 2;
  image.height = 2;
  image.rgba.assign(16, 200);
  const std::string path = ::testing::TempDir() + "/private-shot.png";
  std::string why;
  ASSERT_TRUE(WritePng(image, path, &why)) << why;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrova::shell
