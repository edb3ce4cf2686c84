// The wallet's exact decimal readers and writers, the QR query escaping, masks and dates.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Scripts/wallet/WalletFormats.h"
#include "platform/culture.h"

namespace kestrova::wallet {
namespace {

// Checks the wallet's text conversions one by one with tables of input and expected output; no
// scene or server is involved. The readers differ on purpose in strictness: a typed withdrawal
// amount is refused when in doubt, a pending amount takes a comma as the decimal point, and a
// history amount drops commas as group separators. Cases that depend on a culture get it through
// this helper, which dereferences the lookup result, so the name must be one the lookup knows.
// Refusal is an empty optional in the strict readers, and a dash or the unchanged text in the
// display ones.
const Culture& C(const char* name) { return *Culture::Find(name); }

// Amounts are whole cents, so 12.5 becomes 1250. Texts with more than two decimals are refused
// rather than rounded, and zero is refused like a negative number, even when written 0.00.
TEST(WithdrawAmount, IsReadExactlyInEveryCultureAndNeverMisreadsASeparator) {
  struct Case {
    const char* culture;
    const char* typed;
    std::optional<int64_t> cents;
  } cases[] = {
      {"invariant", "12.5", 1250},     {"en-US", "12.5", 1250},       {"de-DE", "12,5", 1250},
      {"fr-FR", "12,5", 1250},         {"tr-TR", "12,5", 1250},
      // A point on a decimal-comma device is still the decimal point, never a group separator.
      {"de-DE", "12.5", 1250},         {"tr-TR", "12.50", 1250},      {"fr-FR", "0.05", 5},
      // A comma on a decimal-point device is a group separator there: refused, never 125.
      {"en-US", "12,5", std::nullopt}, {"invariant", "1,000.50", std::nullopt},
      {"de-DE", "1.000,50", std::nullopt},
      // Exact: no rounding through a binary float, no third decimal.
      {"en-US", "999999.99", 99999999}, {"en-US", "12.345", std::nullopt}, {"en-US", "0.004", std::nullopt},
      {"en-US", " 7 ", 700},           {"en-US", "+3", 300},          {"en-US", "5.", 500},
      {"en-US", ".5", 50},
      {"en-US", "", std::nullopt},     {"en-US", "0", std::nullopt},  {"en-US", "0.00", std::nullopt},
      {"en-US", "-5", std::nullopt},   {"en-US", "abc", std::nullopt}, {"en-US", "NaN", std::nullopt},
      {"en-US", "Infinity", std::nullopt}, {"en-US", "1e3", std::nullopt}, {"en-US", "1 000", std::nullopt},
      {"en-US", ".", std::nullopt},    {"en-US", "1.2.3", std::nullopt}, {"en-US", "9999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " '" + c.typed + "'");
    EXPECT_EQ(ParseWithdrawAmount(c.typed, C(c.culture)), c.cents);
  }
}

// The cents part is padded to two digits and the whole part is at least 0: 5 gives 0 and 05, hence
// 0.05.
TEST(WithdrawAmount, IsSentInTheInvariantFormWithTwoDecimals) {
  EXPECT_EQ(CentsText(1250), "12.50");
  EXPECT_EQ(CentsText(5), "0.05");
  EXPECT_EQ(CentsText(99999999), "999999.99");
  EXPECT_EQ(CentsText(100), "1.00");
}

TEST(WalletAddressCheck, TrimsAndRefusesBlanksAndControlsInside) {
  // Exactly the minimum length passed below, so dropping one character tests the limit. The
  // entries with something inside are longer than 20, which leaves the inner character as the only
  // reason for refusal.
  const std::string twenty = "ksv1abcdef0123456789";  // 20 characters
  struct Case {
    std::string typed;
    std::optional<std::string> sent;
  } cases[] = {
      {twenty, twenty},
      {twenty.substr(0, 19), std::nullopt},
      {"  " + twenty + "\n", twenty},
      // Surrounding blanks no longer make a short address long enough.
      {" " + twenty.substr(0, 19) + " ", std::nullopt},
      {"ksv1abcdef 0123456789", std::nullopt},
      {"ksv1abcdef\n0123456789", std::nullopt},
      {"ksv1abcdef\t0123456789", std::nullopt},
      {std::string("ksv1abcdef\x01") + "0123456789", std::nullopt},
      {"ksv1abcdef\xC2\xA0" "0123456789", std::nullopt},  // no-break space
      {"ksv1abcdef\xE2\x80\x8B" "0123456789", std::nullopt},  // zero-width space
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The length is taken after trimming: 19 characters with a blank on both sides are 21 typed,
    // yet still refused.
    EXPECT_EQ(CleanWalletAddress(c.typed, 20), c.sent);
  }
}

// Rounding works on the decimal digits, with halves going up: 2.675 gives 2.68, where a binary
// double lies slightly below the half and would give 2.67. The long row carries through twenty
// nines and exceeds 64-bit integers. In 1,234.50 the comma becomes a second decimal point, so it
// is refused.
TEST(PendingAmount, ReadsACommaAsTheDecimalPointAndWritesTwoDecimals) {
  struct Case {
    const char* raw;
    std::optional<std::string> shown;
  } cases[] = {
      {"12.5", "12.50"},   {"1,5", "1.50"},     {"12.50", "12.50"}, {"3", "3.00"},
      {"0.005", "0.01"},   {"2.675", "2.68"},   {"-1.5", "-1.50"},  {" 7 ", "7.00"},
      {"0.123456", "0.12"}, {"99999999999999999999.995", "100000000000000000000.00"},
      {"1,234.50", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(PendingAmountText(c.raw), c.shown);
  }
}

// Here 12,50 reads as 1250, since commas are dropped. Parentheses or a trailing minus mean
// negative, but two signs at once, as in (-5), give the dash. 1e-999 shrinks to zero and so also
// shows the dash. Trailing zeros go, and small values are written without an exponent.
TEST(HistoryMoney, ReadsLenientlyAndShowsADashForZeroOrNonsense) {
  struct Case {
    const char* raw;
    const char* shown;
  } cases[] = {
      {"12.50", "12.5 USDT"},  {"0", "-"},           {"0.00", "-"},        {"abc", "-"},
      {"", "-"},               {"(5)", "-5 USDT"},   {"5-", "-5 USDT"},    {"-5", "-5 USDT"},
      {"1,25.5", "125.5 USDT"}, {"1e2", "100 USDT"}, {"1.5E-3", "0.0015 USDT"}, {"\xC2\xA4" "3", "3 USDT"},
      {" 3 \xC2\xA4", "3 USDT"}, {"  +4.25  ", "4.25 USDT"}, {"0.12345678901234567", "0.1234567890123457 USDT"},
      {"1e999", "-"},          {"1e-999", "-"},      {"(-5)", "-"},        {"1..2", "-"},
      {"12,50", "1250 USDT"},  {",5", "-"},          {"0.000001", "0.000001 USDT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(HistoryMoneyText(c.raw), c.shown);
  }
}

// Works on UTF-8 bytes, so one accented letter becomes two escapes. Hex digits are lower case and
// a blank becomes a plus sign, so a real plus has to be escaped as %2b.
TEST(QrEscaping, FollowsTheServiceQueryRules) {
  struct Case {
    const char* address;
    const char* escaped;
  } cases[] = {
      {"a b", "a+b"},
      {"a/b", "a%2fb"},
      {"\xC3\xA9", "%c3%a9"},
      {"~*()-_.", "~*()-_."},
      {"@&;:<>=?", "%40%26%3b%3a%3c%3e%3d%3f"},
      {"\"'/\\!#%+$,{}|^[]`", "%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
      {"line\nend\x7f", "line%0aend%7f"},
      {"", ""},
      {"ksv1Az09", "ksv1Az09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(EscapeQrData(c.address), c.escaped);
  }
}

// Counts characters, not bytes: the last text has six characters in nine bytes, and cutting by
// bytes would split a letter. The four dots stay four however many characters they hide.
TEST(WalletMask, KeepsTwoCharactersAtEachEndFromFiveOn) {
  EXPECT_EQ(MaskWalletAddress("AB12345678"), "AB....78");
  EXPECT_EQ(MaskWalletAddress("ABCD"), "ABCD");
  EXPECT_EQ(MaskWalletAddress("ABCDE"), "AB....DE");
  EXPECT_EQ(MaskWalletAddress(""), "");
  EXPECT_EQ(MaskWalletAddress("\xC3\xA9\xC3\xA9xyz\xC3\xBC"), "\xC3\xA9\xC3\xA9....z\xC3\xBC");
}

// The history pattern puts the month first, so 05-01-24 is the first of May. The text ending in Z
// keeps its clock time, and seconds are cut, not rounded: 23:59:59 shows 23:59.
TEST(WalletDates, FollowThePatternsAndKeepUnreadableTexts) {
  struct Case {
    const char* culture;
    const char* raw;
    const char* pending;
    const char* history;
  } cases[] = {
      {"invariant", "2024-05-01 14:30:00", "2024-05-01 14:30", "05-01-24"},
      {"de-DE", "2024-05-01 14:30:00", "2024-05-01 14:30", "05-01-24"},
      {"en-US", "2024-12-31T23:59:59Z", "2024-12-31 23:59", "12-31-24"},
      {"invariant", "not a date", "not a date", "not a date"},
      {"invariant", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + c.raw);
    EXPECT_EQ(PendingDateText(c.raw, C(c.culture)), c.pending);
    EXPECT_EQ(HistoryDateText(c.raw, C(c.culture)), c.history);
  }
}

// Two digits are a minimum, not a limit: 6000 s are 100 minutes, and there is no hours part.
TEST(WaitCaption, HasTwoDigitsForEachPart) {
  EXPECT_EQ(WaitCaption(60), "Wait 01:00");
  EXPECT_EQ(WaitCaption(59), "Wait 00:59");
  EXPECT_EQ(WaitCaption(125), "Wait 02:05");
  EXPECT_EQ(WaitCaption(6000), "Wait 100:00");
}

}  // namespace
}  // namespace kestrova::wallet
