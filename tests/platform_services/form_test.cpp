/*
 * Pins down the text rules that HTTP requests rely on: percent-encoding, form bodies in both
 * directions, and the status line used as an error text. Most tests walk a table of inputs and
 * expected outputs, and a round trip shows that ParseForm undoes Form::Encode.
 */
#include <gtest/gtest.h>

#include "platform/http.h"

namespace kestrova {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(FormEncoding, PercentEncodesEverythingButUnreserved) {
  struct Case {
    const char* value;
    const char* encoded;
  };
  // Escaping works on UTF-8 bytes with upper-case hex digits, so the one character ü becomes the
  // two escapes %C3%BC. A space becomes %20, not a plus sign.
  const Case cases[] = {
      {"a+b@x.com", "a%2Bb%40x.com"},
      {"ü", "%C3%BC"},
      {"İstanbul ığ", "%C4%B0stanbul%20%C4%B1%C4%9F"},
      {"two words", "two%20words"},
      {"a&b=c", "a%26b%3Dc"},
      {"100%", "100%25"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"/?#[]", "%2F%3F%23%5B%5D"},
      {"\r\n", "%0D%0A"},
      {"😀", "%F0%9F%98%80"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.value), c.encoded) << c.value;
}

TEST(FormEncoding, KeepsFieldOrderAndRoundTrips) {
  Form form;
  form.Add("email", "a+b@x.com").Add("name", "Zoë Ünal").Add("note", "x&y=z 100%").Add("amount", 42LL).Add("neg", -7LL);
  EXPECT_EQ(form.Encode(), "email=a%2Bb%40x.com&name=Zo%C3%AB%20%C3%9Cnal&note=x%26y%3Dz%20100%25&amount=42&neg=-7");
  Fields expected = {{"email", "a+b@x.com"}, {"name", "Zoë Ünal"}, {"note", "x&y=z 100%"}, {"amount", "42"}, {"neg", "-7"}};
  EXPECT_EQ(form.fields(), expected);
  EXPECT_EQ(ParseForm(form.Encode()), expected);
  EXPECT_EQ(Form().Encode(), "");
}

TEST(FormDecoding, PlusIsSpaceAndMalformedEscapesStay) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  // An escape without two valid hex digits is left as it stands: %4 stays %4. Lower-case digits
  // are accepted, though UrlEncode writes upper-case ones.
  const Case cases[] = {
      {"a+b", "a b"}, {"a%2Bb", "a+b"}, {"%zz", "%zz"}, {"%4", "%4"}, {"50%", "50%"}, {"%c3%bc", "ü"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text;

  // The empty piece between the two ampersands is skipped, but a piece with a name and no equals
  // sign, or with an empty name, still yields a field.
  EXPECT_EQ(ParseForm("a=1&&b=&c&=v"), (Fields{{"a", "1"}, {"b", ""}, {"c", ""}, {"", "v"}}));
  // Only the first equals sign splits name from value.
  EXPECT_EQ(ParseForm("k=a=b"), (Fields{{"k", "a=b"}}));
  EXPECT_TRUE(ParseForm("").empty());
}

TEST(HttpStatusError, StatusLineWithStandardReason) {
  struct Case {
    long status;
    const char* text;
  };
  // 599 has no standard reason phrase, so the line ends at the number with no trailing space.
  const Case cases[] = {
      {400, "HTTP/1.1 400 Bad Request"},
      {401, "HTTP/1.1 401 Unauthorized"},
      {403, "HTTP/1.1 403 Forbidden"},
      {404, "HTTP/1.1 404 Not Found"},
      {405, "HTTP/1.1 405 Method Not Allowed"},
      {429, "HTTP/1.1 429 Too Many Requests"},
      {500, "HTTP/1.1 500 Internal Server Error"},
      {502, "HTTP/1.1 502 Bad Gateway"},
      {503, "HTTP/1.1 503 Service Unavailable"},
      {504, "HTTP/1.1 504 Gateway Timeout"},
      {599, "HTTP/1.1 599"},
  };
  for (const Case& c : cases) EXPECT_EQ(HttpStatusError(c.status), c.text);
}

}  // namespace
}  // namespace kestrova
