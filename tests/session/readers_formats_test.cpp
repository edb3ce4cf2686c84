/*
 * Pins down how balances are turned into text and how a JSON array is read into a list of structs.
 * Balances arrive as float, double or decimal text, and text that cannot be used gives "0". The
 * JSON reader returns a result that tests false when the body is not valid JSON, so callers check
 * it before using the list.
 */
#include <gtest/gtest.h>

#include "Scripts/session/FormatHelper.h"
#include "Scripts/session/JsonHelper.h"

namespace kestrova {
namespace {

// At most four decimals with trailing zeros dropped, but floats are also cut to seven significant
// digits: 1234.5678 becomes 1234.568. A negative value that rounds to zero loses its sign.
TEST(FormatBalance, FloatPattern) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.f, "0"},          {12.5f, "12.5"},          {3.0f, "3"},     {0.123456f, "0.1235"},
      {0.00004f, "0"},     {0.00005f, "0.0001"},     {-2.5f, "-2.5"}, {1234.5678f, "1234.568"},
      {99.99995f, "100"},  {1e7f, "10000000"},       {-0.00004f, "0"}, {0.1f, "0.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatHelper::FormatBalance(c.value), c.text) << c.value;
}

// Doubles and decimal text keep all four decimals of 1234.5678. Halves round away from zero, so
// -0.00005 gives -0.0001.
TEST(FormatBalance, DecimalKeepsFourDecimals) {
  EXPECT_EQ(FormatHelper::FormatBalance(1234.5678), "1234.5678");
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("1234.56785"), "1234.5679");
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("-0.00005"), "-0.0001");
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("2.00000"), "2");
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("not a number"), "0");
}

// An exponent is a count of zeros to write out: a reply's "1e2000000000" must not make the app
// build a string of two thousand million digits (or overflow the point's position).
TEST(FormatBalance, DecimalWithHugeExponentIsRefused) {
  // The last two exponents are the limits of a signed 32-bit integer.
  const char* texts[] = {"1e2000000000", "1e-2000000000", "-5e2147483647", "1e+2147483647", "7e-2147483648"};
  for (const char* text : texts) EXPECT_EQ(FormatHelper::FormatBalanceDecimal(text), "0") << text;
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("1.5e3"), "1500");
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("1.5e+3"), "1500");
  // This value is beyond the 64-bit integer range, yet every digit is written out.
  EXPECT_EQ(FormatHelper::FormatBalance(1e20), "100000000000000000000");
  // 25e-6 is 0.000025, below half of the last decimal kept; 5e-5 is exactly half and rounds up.
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("25e-6"), "0");
  EXPECT_EQ(FormatHelper::FormatBalanceDecimal("5e-5"), "0.0001");
}

struct Item {
  int32_t id = 0;
  std::string name;
  static void ReadFrom(const Json& j, Item& r) {
    ReadField(j, "id", r.id);
    ReadField(j, "name", r.name);
  }
};

// An empty array is a successful read of zero items, distinct from a failed one. Unknown members
// such as "extra" are ignored.
TEST(JsonHelperFromJson, ReadsBareArrays) {
  auto empty = JsonHelper::FromJson<Item>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto two = JsonHelper::FromJson<Item>(R"([{"id":1,"name":"a","extra":true},{"name":"b"}])");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].id, 1);
  EXPECT_EQ((*two)[0].name, "a");
  EXPECT_EQ((*two)[1].id, 0);  // missing member keeps the default
  EXPECT_EQ((*two)[1].name, "b");
}

// The bodies are empty, an HTML error page, and an array cut off before its closing bracket.
TEST(JsonHelperFromJson, RejectsWhatIsNotJson) {
  for (const char* body : {"", "<html><body>502 Bad Gateway</body></html>", "[{\"id\":1}"})
    EXPECT_FALSE(JsonHelper::FromJson<Item>(body)) << body;
  // Wrong member types leave defaults rather than failing the whole read.
  auto typed = JsonHelper::FromJson<Item>(R"([{"id":"7","name":5}])");
  ASSERT_TRUE(typed);
  // The string "7" is not converted to a number.
  EXPECT_EQ((*typed)[0].id, 0);
  EXPECT_EQ((*typed)[0].name, "");
}

}  // namespace
}  // namespace kestrova
