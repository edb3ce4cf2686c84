/*
 * Checks culture lookup, number formatting, and the casing and trimming of UTF-8 text. The
 * formatting tests look a culture up by name and pass it to the formatter, which takes the decimal
 * separator from it. The casing and trimming functions take no culture, so their results must not
 * depend on the phone's language. Tables of inputs and exact expected texts drive most checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/culture.h"

namespace kestrova {
namespace {

// Dereferences without a check, so it may be given only names that Find knows; an unknown one
// yields a null pointer.
const Culture& C(const char* name) { return *Culture::Find(name); }

TEST(Cultures, KnownNamesAndSeparators) {
  struct Case {
    const char* name;
    char decimal, group;
    const char* order;
    char date, time;
  };
  const Case cases[] = {
      {"invariant", '.', ',', "MDY", '/', ':'}, {"en-US", '.', ',', "MDY", '/', ':'},
      {"tr-TR", ',', '.', "DMY", '.', ':'},     {"de-DE", ',', '.', "DMY", '.', ':'},
      {"fr-FR", ',', ' ', "DMY", '/', ':'},
  };
  for (const Case& c : cases) {
    const Culture* k = Culture::Find(c.name);
    ASSERT_NE(k, nullptr) << c.name;
    EXPECT_EQ(k->name, c.name);
    EXPECT_EQ(k->decimalSeparator, c.decimal) << c.name;
    EXPECT_EQ(k->groupSeparator, c.group) << c.name;
    EXPECT_EQ(k->dateOrder, c.order) << c.name;
    EXPECT_EQ(k->dateSeparator, c.date) << c.name;
    EXPECT_EQ(k->timeSeparator, c.time) << c.name;
  }
  // Compares addresses: both ways must lead to the same object, not to equal copies.
  EXPECT_EQ(&Culture::Invariant(), Culture::Find("invariant"));
  // Names match by exact case, so "tr-tr" is unknown although "tr-TR" exists.
  EXPECT_EQ(Culture::Find("tr-tr"), nullptr);
  EXPECT_EQ(Culture::Find("xx-YY"), nullptr);
}

TEST(FormatFixed, RoundsHalvesAwayFromZeroOnTheWrittenDecimal) {
  struct Case {
    double value;
    int decimals;
    const char* culture;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding works on the decimal digits as written, not on the binary value just below or above
  // them. 9.995 carries through to 10.00, and a negative that rounds to zero loses its sign. 1e21
  // is beyond a 64-bit integer, so the digits cannot come from scaling into one.
  const Case cases[] = {
      {2.675, 2, "invariant", "2.68"},  // binary 2.67499999...: still rounds up
      {1.005, 2, "invariant", "1.01"},
      {0.125, 2, "invariant", "0.13"},
      {1.45, 1, "invariant", "1.5"},
      {2.5, 0, "invariant", "3"},
      {-2.5, 0, "invariant", "-3"},
      {0.5, 0, "invariant", "1"},
      {9.995, 2, "invariant", "10.00"},
      {-9.995, 2, "invariant", "-10.00"},
      {0.0, 4, "invariant", "0.0000"},
      {-0.0001, 2, "invariant", "0.00"},  // no "-0.00"
      {3.0, 1, "invariant", "3.0"},
      {1234567.891, 1, "invariant", "1234567.9"},  // no grouping
      {1.5e-7, 4, "invariant", "0.0000"},
      {0.00005, 4, "invariant", "0.0001"},
      {1e21, 2, "invariant", "1000000000000000000000.00"},
      {123.456, 1, "tr-TR", "123,5"},
      {0.1, 4, "de-DE", "0,1000"},
      {12.34, 1, "en-US", "12.3"},
      {7.0, 0, "fr-FR", "7"},
      {std::nan(""), 2, "invariant", "NaN"},
      {inf, 2, "invariant", "Infinity"},
      {-inf, 2, "invariant", "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals, C(c.culture)), c.text) << c.value << " F" << c.decimals;
}

TEST(FormatOptionalDecimals, DropsTrailingZeros) {
  struct Case {
    double value;
    const char* culture;
    const char* text;
  };
  // Rounding to four decimals comes first and zeros are dropped afterwards: 99.99995 becomes
  // 100.0000 and then 100. Zeros before the separator stay, as 10000000 shows.
  const Case cases[] = {
      {12.5, "invariant", "12.5"},        {3.0, "invariant", "3"},          {0.123456, "invariant", "0.1235"},
      {0.00004, "invariant", "0"},        {-0.00004, "invariant", "0"},     {0.00005, "invariant", "0.0001"},
      {2.00005, "invariant", "2.0001"},   {100.0, "invariant", "100"},      {-1.23456, "invariant", "-1.2346"},
      {0.1 + 0.2, "invariant", "0.3"},    {1234.5678, "de-DE", "1234,5678"}, {99.99995, "invariant", "100"},
      {1e7, "invariant", "10000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatOptionalDecimals(c.value, 4, C(c.culture)), c.text) << c.value;
  EXPECT_EQ(FormatOptionalDecimals(1.23456, 2, Culture::Invariant()), "1.23");
  // With no decimals allowed the half still rounds up, and no separator is left behind.
  EXPECT_EQ(FormatOptionalDecimals(1.5, 0, Culture::Invariant()), "2");
}

TEST(InvariantText, CasingFollowsNoLanguagesRules) {
  struct Casing {
    const char* text;
    const char* upper;
    const char* lower;
  };
  // Malformed UTF-8 must pass through byte for byte while the ASCII letters around it still change
  // case. Symbols without case, such as the euro sign, stay as they are.
  const Casing casings[] = {
      {"istanbul", "ISTANBUL", "istanbul"},  // never 'İ', whatever the phone's language
      {"ödül ığ Çay", "ÖDÜL IĞ ÇAY", "ödül ığ çay"},
      {"BANNED İ Ş", "BANNED İ Ş", "banned i ş"},
      {"usdt €5 ✅", "USDT €5 ✅", "usdt €5 ✅"},
      {"bad \xC3 byte \xFF \xE2\x82", "BAD \xC3 BYTE \xFF \xE2\x82", "bad \xC3 byte \xFF \xE2\x82"},
      {"\xC0\xAF overlong", "\xC0\xAF OVERLONG", "\xC0\xAF overlong"},
      {"", "", ""},
  };
  for (const Casing& c : casings) {
    EXPECT_EQ(ToUpperInvariant(c.text), c.upper) << c.text;
    EXPECT_EQ(ToLowerInvariant(c.text), c.lower) << c.text;
  }
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Ignoring case does not merge the dotted and dotless letters: i equals I, but neither İ equals
  // i nor ı equals I.
  const Case cases[] = {
      {"1.0.3-beta", "1.0.3-BETA", true}, {"banned", "Banned", true}, {"i", "I", true},
      {"i", "İ", false},                  {"ı", "I", false},          {"abc", "abcd", false},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(InvariantText, TrimsAsciiAndUnicodeSpaces) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // The literals are split after an escape because \x takes in all hex digits that follow: in
  // "\xA0" "code" the c would otherwise join the escape. Trimming must compare whole sequences,
  // since a lone \xC2 is also the first byte of a no-break space and has to stay.
  const Case cases[] = {
      {"  1.0.3  ", "1.0.3"},
      {"\t\r\n email exists\r\n", "email exists"},
      {"\xC2\xA0" "code" "\xC2\xA0", "code"},             // no-break space
      {"\xE3\x80\x80" "x" "\xE2\x80\xAF", "x"},           // ideographic and narrow no-break space
      {"\xE2\x80\x83\xE2\x80\xA8 y \xC2\x85", "y"},       // em space, line separator, next line
      {"a b\xC2\xA0" "c", "a b\xC2\xA0" "c"},             // inner spaces stay
      {"\xE2\x80\x8B" "z", "\xE2\x80\x8B" "z"},           // zero-width space is not white space
      {"   ", ""},
      {"", ""},
      {"\xC2", "\xC2"},                                   // a cut sequence is kept
      {"ığ ", "ığ"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace kestrova
