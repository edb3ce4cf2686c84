/*
 * Checks the e-mail parser, which gives back the address as text or nothing, with tables of
 * accepted and refused texts and with addresses built to sit on each length limit.
 */
#include <gtest/gtest.h>

#include "platform/email.h"

namespace kestrova {
namespace {

TEST(EmailAddressParser, AcceptsPlainAddressesAsWritten) {
  const char* accepted[] = {
      "a@b.com",
      "Ann.Lee@Example.COM",
      "a+tag@x.com",
      "o'neil@mail.example.org",
      "first.last-2_x@sub-domain.example.co",
      "u@123.example",
      "x!#$%&'*/=?^_`{|}~-@d.io",
  };
  for (const char* text : accepted) {
    SCOPED_TRACE(text);
    auto address = ParseEmailAddress(text);
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, text);
  }
}

TEST(EmailAddressParser, SurroundingBlanksAreNotPartOfTheAddress) {
  EXPECT_EQ(ParseEmailAddress("  a@b.com\t"), "a@b.com");
}

// The refused texts include forms that mail headers allow, such as display names, comments, quoted
// local parts and address literals, as well as domains without a dot.
TEST(EmailAddressParser, RefusesEverythingButOnePlainAddress) {
  const char* refused[] = {
      "",
      "   ",
      "Ann <a@b.com>",
      "<a@b.com>",
      "\"Ann\" <a@b.com>",
      "a@b.com (Ann)",
      "a@b.com, c@d.com",
      "\"a b\"@c.com",
      "a@[10.0.0.1]",
      "a@10.0.0.1",
      "a@b",
      "ab.com",
      "a@@b.com",
      "a@b@c.com",
      "@b.com",
      "a@",
      ".a@b.com",
      "a.@b.com",
      "a..b@c.com",
      "a@b..com",
      "a@.b.com",
      "a@b.com.",
      "a@-b.com",
      "a@b-.com",
      "a@b_c.com",
      "a b@c.com",
      "a@b .com",
      "ä@b.com",
      "a@bü.com",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseEmailAddress(text));
  }
}

TEST(EmailAddressParser, LengthLimits) {
  // A local part may have 64 bytes and a domain label 63; one byte more is refused in both cases.
  const std::string local64(64, 'a');
  const std::string label63(63, 'b');
  EXPECT_TRUE(ParseEmailAddress(local64 + "@x.com"));
  EXPECT_FALSE(ParseEmailAddress(local64 + "a@x.com"));
  EXPECT_TRUE(ParseEmailAddress("a@" + label63 + ".com"));
  EXPECT_FALSE(ParseEmailAddress("a@" + label63 + "b.com"));
  // 254 bytes in all is the most an address may have.
  std::string domain = label63 + "." + label63 + "." + label63 + "." + std::string(57, 'c');
  std::string address = std::string(64, 'a') + "@" + domain;  // 64 + 1 + 249 = 314 > 254
  EXPECT_FALSE(ParseEmailAddress(address));
  std::string fits = std::string(4, 'a') + "@" + domain;  // 4 + 1 + 249 = 254
  EXPECT_EQ(ParseEmailAddress(fits), fits);
  // 255 bytes with a local part of only five, so nothing but the total length can be the reason
  // for the refusal.
  EXPECT_FALSE(ParseEmailAddress("a" + fits));
}

}  // namespace
}  // namespace kestrova
