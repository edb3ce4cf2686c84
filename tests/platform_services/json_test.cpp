/*
 * Checks the JSON layer from raw text up to whole records. Text is parsed into a tree, JsonMember
 * picks nodes out of it, ReadField copies a node into a typed variable, and ReadRecord fills a
 * struct through its static ReadFrom. Unfit input shows as an empty result, a null pointer or an
 * unchanged variable, so the field tests preload their variables and look for the old value
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/json.h"

namespace kestrova {
namespace {

// Dereferences the result unchecked, so the text passed in must be a valid JSON object.
Json Obj(const char* text) { return *ParseJsonObject(text); }

TEST(JsonParse, FailuresAreValuesNotExceptions) {
  const char* bad[] = {"", "<html><body>502 Bad Gateway</body></html>", "{\"a\":", "{'a':1}", "[1,]", "\xff\xfe"};
  for (const char* text : bad) EXPECT_FALSE(ParseJson(text)) << text;
  EXPECT_TRUE(ParseJson("[1, 2]"));
  EXPECT_TRUE(ParseJson("\"text\""));
  // Valid JSON is not enough here: the root must be an object, so an array and null are both
  // refused.
  EXPECT_FALSE(ParseJsonObject("[1, 2]"));
  EXPECT_FALSE(ParseJsonObject("null"));
  EXPECT_TRUE(ParseJsonObject(" {\"a\": 1}\n"));
}

TEST(JsonTree, NodeTextAndMembers) {
  // The value of u is 2^64 - 1, above the int64 range, and must still come back digit for digit.
  Json j = Obj(R"({"s":"banned","t":true,"f":false,"i":-7,"u":18446744073709551615,"d":1.5,"n":null,"o":{"k":1},"a":[1]})");
  struct Case {
    const char* member;
    const char* text;
  };
  const Case cases[] = {{"s", "banned"}, {"t", "true"}, {"f", "false"}, {"i", "-7"}, {"u", "18446744073709551615"},
                        {"d", "1.5"},    {"n", ""},     {"o", ""},      {"a", ""}};
  for (const Case& c : cases) {
    const Json* m = JsonMember(j, c.member);
    ASSERT_NE(m, nullptr) << c.member;
    EXPECT_EQ(JsonNodeText(*m), c.text) << c.member;
  }
  EXPECT_EQ(JsonMember(j, "missing"), nullptr);
  EXPECT_EQ(JsonMember(*JsonMember(j, "a"), "k"), nullptr);  // not an object
  EXPECT_EQ(JsonMember(*JsonMember(j, "n"), "k"), nullptr);
  EXPECT_NE(JsonMember(*JsonMember(j, "o"), "k"), nullptr);
}

TEST(JsonFields, TypesMustMatchOrTheDefaultStays) {
  Json j = Obj(R"({"int":5,"intf":5.0,"frac":5.5,"text":"5","big":2147483648,"min":-2147483648,"neg":-3,
                   "huge":1e300,"bool":true,"one":1,"str":"x","null":null,"i64":9007199254740993,"f64big":9.3e18})");
  struct IntCase {
    const char* member;
    int32_t expected;  // -99 = unchanged
  };
  // A number fits when it is whole and in range: 5.0 reads as 5 but 5.5 is refused, and 2147483648
  // is one above INT32_MAX while -2147483648 is exactly INT32_MIN.
  const IntCase ints[] = {{"int", 5},      {"intf", 5},  {"frac", -99}, {"text", -99}, {"big", -99},  {"min", INT32_MIN},
                          {"neg", -3},     {"huge", -99}, {"bool", -99}, {"null", -99}, {"absent", -99}};
  for (const IntCase& c : ints) {
    int32_t v = -99;
    ReadField(j, c.member, v);
    EXPECT_EQ(v, c.expected) << c.member;
  }

  int64_t big = 0;
  // 2^53 + 1 has no exact double, so a detour through double would give 9007199254740992.
  ReadField(j, "i64", big);
  EXPECT_EQ(big, 9007199254740993LL);
  int64_t tooBig = -1;
  // 9.3e18 is above the int64 maximum of about 9.22e18.
  ReadField(j, "f64big", tooBig);
  EXPECT_EQ(tooBig, -1);

  struct FloatCase {
    const char* member;
    float expected;  // -99 = unchanged
  };
  // 1e300 is beyond the float range and leaves the float alone, though the same member reads into
  // a double below.
  const FloatCase floats[] = {{"int", 5.f}, {"frac", 5.5f}, {"text", -99.f}, {"huge", -99.f}, {"bool", -99.f}, {"null", -99.f}};
  for (const FloatCase& c : floats) {
    float v = -99.f;
    ReadField(j, c.member, v);
    EXPECT_EQ(v, c.expected) << c.member;
  }
  double d = 0;
  ReadField(j, "huge", d);
  EXPECT_EQ(d, 1e300);

  std::string s = "keep";
  ReadField(j, "int", s);
  EXPECT_EQ(s, "keep");
  ReadField(j, "null", s);
  EXPECT_EQ(s, "keep");
  ReadField(j, "str", s);
  EXPECT_EQ(s, "x");

  bool b = false;
  ReadField(j, "one", b);
  EXPECT_FALSE(b);
  ReadField(j, "text", b);
  EXPECT_FALSE(b);
  ReadField(j, "bool", b);
  EXPECT_TRUE(b);
}

struct Entry {
  int32_t id = 0;
  std::string name = "none";
  // Members absent from j leave the initialisers in place, so an entry without a name stays
  // "none".
  static void ReadFrom(const Json& j, Entry& e) {
    ReadField(j, "id", e.id);
    ReadField(j, "name", e.name);
  }
};

struct Page {
  std::string status;
  Entry first;
  std::vector<Entry> items;
  std::vector<int32_t> ids;
  static void ReadFrom(const Json& j, Page& p) {
    ReadField(j, "status", p.status);
    ReadField(j, "first", p.first);
    ReadField(j, "items", p.items);
    ReadField(j, "ids", p.ids);
  }
};

TEST(JsonRecords, NestedRecordsAndArrays) {
  // An element that does not fit still takes its place: 7 becomes a default Entry and "x" becomes
  // 0, so later elements keep their index.
  auto p = ReadRecord<Page>(R"({"status":"success","first":{"id":3},"items":[{"id":1,"name":"a"},7,{"name":"b"}],"ids":[1,"x",2.0]})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, "success");
  EXPECT_EQ(p->first.id, 3);
  EXPECT_EQ(p->first.name, "none");
  ASSERT_EQ(p->items.size(), 3u);
  EXPECT_EQ(p->items[0].name, "a");
  EXPECT_EQ(p->items[1].id, 0);  // not an object: a default record
  EXPECT_EQ(p->items[2].name, "b");
  EXPECT_EQ(p->ids, (std::vector<int32_t>{1, 0, 2}));
  EXPECT_FALSE(ReadRecord<Page>("[]"));
  EXPECT_FALSE(ReadRecord<Page>("not json"));
}

}  // namespace
}  // namespace kestrova
