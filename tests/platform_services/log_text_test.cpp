// Log lines are safe whatever text a server sends: no forged lines, no megabyte lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace kestrova::testing {
namespace {

// The backslash itself is doubled, so an escaped newline can be told from a backslash and an n in
// the original text. The limit is 500 characters: 500 pass whole, while 501 are cut to 500 and
// followed by the full count.
TEST(LogText, ControlCharactersAreEscapedAndLongTextIsCut) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ✅ Türkçe", "plain ✅ Türkçe"},
      {"ok\ninfo: forged", "ok\\ninfo: forged"},
      {"a\r\tb\\c", "a\\r\\tb\\\\c"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {std::string(500, 'x'), std::string(500, 'x')},
      {std::string(501, 'x'), std::string(500, 'x') + "… (501 characters)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeLogText(c.in), c.out);

  // Characters, not bytes: a cut never splits a UTF-8 sequence.
  std::string turkish;
  // Each of these letters takes two bytes in UTF-8, so a cut at 500 bytes would keep 250 of them.
  for (int i = 0; i < 600; ++i) turkish += "ş";
  std::string cut = SafeLogText(turkish);
  std::string kept;
  for (int i = 0; i < 500; ++i) kept += "ş";
  EXPECT_EQ(cut, kept + "… (600 characters)");
}

TEST(LogText, TheSinkSeesTheSafeLine) {
  std::vector<std::string> lines;
  LogSink previous = SetLogSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
  const std::string text = "Raffle list API error: " + std::string(5 << 20, 'a') + "\nerror: forged";
  LogError(text);
  SetLogSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  // The text has 23 + 5242880 + 14 = 5242917 characters; 500 of them and the note with that count
  // make 524 bytes.
  EXPECT_LT(lines[0].size(), 600u);
  EXPECT_NE(lines[0].find("(" + std::to_string(text.size()) + " characters)"), std::string::npos) << lines[0].substr(500);
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kestrova::testing
