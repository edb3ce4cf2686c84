// The backend's JSON text writer against nlohmann's dump of the same document, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "backend/json_text.h"
#include "tests/backend/json_texts.h"

namespace kestrova::backend::testing {
namespace {

using ojson = nlohmann::ordered_json;

// Every text as a member name and as a value, one object per text.
TEST(JsonTextWriterTest, TextsAsNamesAndValuesMatchNlohmann) {
  for (const std::string& text : TrickyTexts()) {
    JsonTextWriter w;
    w.BeginObject();
    w.Member(text, text);
    w.Member("after", text);
    w.EndObject();
    ojson doc = ojson::object();
    doc[text] = text;
    doc["after"] = text;
    EXPECT_EQ(w.text(), NlohmannReply(doc)) << "text: " << ::testing::PrintToString(text);
  }
}

// Every string of one and of two bytes, three- and four-byte ones led by each byte value with
// continuation bytes at the edges of their ranges (valid UTF-8, cut and invalid sequences alike),
// and each byte value at each place in a longer plain text.
TEST(JsonTextWriterTest, EveryShortByteSequenceMatchesNlohmann) {
  const std::vector<unsigned char> edges = {0x00, 0x20, 0x22, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
    for (unsigned char b : edges)
      for (unsigned char c : edges) {
        texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        for (unsigned char d : edges)
          texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
      }
    for (size_t at = 0; at < 19; ++at) {
      std::string text = "plain text, 19 long";
      text[at] = static_cast<char>(a);
      texts.push_back(text);
    }
  }
  JsonTextWriter w;
  w.BeginArray();
  ojson doc = ojson::array();
  for (const std::string& text : texts) {
    w.Value(text);
    doc.push_back(text);
  }
  w.EndArray();
  if (w.text() == NlohmannReply(doc)) return;
  // Names the first string that differs, rather than printing megabytes of text.
  for (const std::string& text : texts) {
    JsonTextWriter one;
    one.Value(text);
    ASSERT_EQ(one.text(), NlohmannReply(text)) << "bytes: " << ::testing::PrintToString(text);
  }
  FAIL() << "each string matches alone, but not in the array";
}

TEST(JsonTextWriterTest, NumbersMatchNlohmann) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> numbers = {
      0.0, -0.0, 1e-06, 0.5, 100.0, 12.345678, 9e9, 1e15, 1e16, 1e17, 1e-7, 0.1, 1.0 / 3, -2.5,
      9223372036854.775807, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(), std::nan(""), inf, -inf,
  };
  for (double n : numbers) {
    JsonTextWriter w;
    w.Number(n);
    EXPECT_EQ(w.text(), NlohmannReply(n)) << n;
  }
}

// Many distinct amounts in one text, each more than once and in changing order: a remembered
// format is never handed to another number.
TEST(JsonTextWriterTest, ManyDistinctNumbersInOneTextMatchNlohmann) {
  JsonTextWriter w;
  w.BeginArray();
  ojson doc = ojson::array();
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 2000; ++i) {
      const int micro = round == 1 ? 2000 - i : i * (round + 1);
      const double units = static_cast<double>(micro) / 1e6;
      w.Number(units);
      doc.push_back(units);
    }
  w.EndArray();
  EXPECT_EQ(w.text(), NlohmannReply(doc));
}

TEST(JsonTextWriterTest, IntegersMatchNlohmann) {
  for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{7}, int64_t{1804680000}, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max()}) {
    JsonTextWriter w;
    w.Value(n);
    EXPECT_EQ(w.text(), NlohmannReply(n)) << n;
  }
  JsonTextWriter w;
  w.Value(-42);
  EXPECT_EQ(w.text(), "-42");
}

// Commas and brackets: empty and nested arrays and objects, values after containers.
TEST(JsonTextWriterTest, NestingMatchesNlohmann) {
  struct Case {
    const char* what;
    void (*write)(JsonTextWriter&);
    ojson doc;
  };
  const Case cases[] = {
      {"empty object", [](JsonTextWriter& w) { w.BeginObject(); w.EndObject(); }, ojson::object()},
      {"empty array", [](JsonTextWriter& w) { w.BeginArray(); w.EndArray(); }, ojson::array()},
      {"members around empty containers",
       [](JsonTextWriter& w) {
         w.BeginObject();
         w.Key("a");
         w.BeginArray();
         w.EndArray();
         w.Key("b");
         w.BeginObject();
         w.EndObject();
         w.Member("c", 1);
         w.EndObject();
       },
       ojson{{"a", ojson::array()}, {"b", ojson::object()}, {"c", 1}}},
      {"containers in an array",
       [](JsonTextWriter& w) {
         w.BeginArray();
         w.BeginObject();
         w.EndObject();
         w.BeginArray();
         w.EndArray();
         w.Value("x");
         w.BeginObject();
         w.Member("k", "v");
         w.Key("n");
         w.BeginArray();
         w.Value(1);
         w.Value(2);
         w.EndArray();
         w.EndObject();
         w.Value(3);
         w.EndArray();
       },
       ojson::array({ojson::object(), ojson::array(), "x", ojson{{"k", "v"}, {"n", {1, 2}}}, 3})},
  };
  for (const Case& c : cases) {
    JsonTextWriter w;
    c.write(w);
    EXPECT_EQ(w.text(), NlohmannReply(c.doc)) << c.what;
    EXPECT_EQ(std::move(w).Take(), NlohmannReply(c.doc)) << c.what;
  }
}

}  // namespace
}  // namespace kestrova::backend::testing
