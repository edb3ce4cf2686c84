/*
 * Pins down the keyed hash, the random identifiers and the string comparison. Hashes are compared
 * with fixed expected digests, while random output can be tested only for length, alphabet and
 * difference between calls. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/crypto.h"

namespace kestrova {
namespace {

// The cast keeps the bit pattern of bytes such as 0xaa, which lie above the range of a signed
// char.
std::string Bytes(size_t n, unsigned char b) { return std::string(n, static_cast<char>(b)); }

TEST(Hmac, Rfc4231Vectors) {
  std::string key4;
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  struct Case {
    const char* name;
    std::string key;
    std::string data;
    const char* mac;  // case 5 gives only the first 128 bits
  };
  // The 131-byte keys exceed SHA-256's 64-byte block, so HMAC must hash them before use; the
  // shorter keys are padded.
  const Case cases[] = {
      {"1", Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2", "Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", Bytes(20, 0xaa), Bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", key4, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"5", Bytes(20, 0x0c), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {"6", Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7", Bytes(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    // The message comes first and the key second, the reverse of the field order above. Both are
    // strings, so a swap would still compile.
    std::string mac = ComputeHMACSHA256Hex(c.data, c.key);
    ASSERT_EQ(mac.size(), 64u) << c.name;
    // Compares as many digits as the case gives: 32 for case 5, all 64 for the others.
    EXPECT_EQ(mac.substr(0, std::string(c.mac).size()), c.mac) << "RFC 4231 case " << c.name;
  }
}

TEST(Hmac, RewardSignatureKnownAnswer) {
  EXPECT_EQ(ComputeHMACSHA256Hex("L123|user@example.com|1700000000|0123456789abcdef0123456789abcdef", "testkey"),
            "df81dc55499a0800495d66395eea8e47ed37e94730404d28a87871f17dca0cf6");
  // UTF-8 bytes as they stand, and an empty key and message are valid inputs.
  EXPECT_EQ(ComputeHMACSHA256Hex("", ""), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
  EXPECT_NE(ComputeHMACSHA256Hex("çalış", "anahtar"), ComputeHMACSHA256Hex("calis", "anahtar"));
}

// Also true for empty text, so callers check the length separately.
bool IsLowerHex(const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; }

TEST(Identifiers, GuidIsVersion4InLowercaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string g = NewGuidHex();
    ASSERT_EQ(g.size(), 32u) << g;
    EXPECT_TRUE(IsLowerHex(g)) << g;
    // Without dashes, index 12 is the first digit of the third group, after 8 + 4 digits.
    EXPECT_EQ(g[12], '4') << g;                                  // version nibble
    EXPECT_NE(std::string("89ab").find(g[16]), std::string::npos) << g;  // RFC 4122 variant
    seen.insert(g);
  }
  // The set drops duplicates, so a size of 200 means no value came twice.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Identifiers, RandomHexHasTwoDigitsPerByte) {
  EXPECT_EQ(RandomHex(0), "");
  std::string a = RandomHex(16), b = RandomHex(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_TRUE(IsLowerHex(a));
  EXPECT_NE(a, b);
}

TEST(ConstantTime, ComparesWholeStrings) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},           {"abc", "abc", true},  {"abc", "abd", false},
      {"abc", "abcd", false},   {"xbc", "abc", false}, {"", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  // Embedded NUL bytes count.
  EXPECT_FALSE(ConstantTimeEquals(std::string("a\0b", 3), std::string("a\0c", 3)));
}

}  // namespace
}  // namespace kestrova
