// The application key, the unauthenticated files, the probe and what the request log may hold.
#include <algorithm>

#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// The key test compares method with "GET" as text and sends any other value as a POST.
struct Endpoint {
  const char* method;
  const char* file;
};

// Every endpoint that requires X-Auth-Key.
const Endpoint kKeyed[] = {
    {"GET", "get_settings.php"},       {"POST", "auto_login_log.php"},
    {"POST", "isBanned.php"},          {"POST", "get_user_data.php"},
    {"POST", "check_email.php"},       {"POST", "login.php"},
    {"POST", "check_ref_code.php"},    {"GET", "get_random_refcode.php"},
    {"POST", "register_user.php"},     {"POST", "update_privacy_terms.php"},
    {"POST", "update_progress.php"},   {"GET", "get_raffle_entries.php"},
    {"POST", "join_raffle.php"},
};

TEST_F(BackendTest, KeyedEndpointsRefuseAMissingOrWrongKeyWith401) {
  AddUser("someone@example.com");
  // These two fields go to all the POST endpoints, though login.php, for one, also needs a
  // password. Getting 401 here and not the 400 of an incomplete form shows that the key is checked
  // before the fields.
  const Fields anyFields = {{"email", "someone@example.com"}, {"lid", "x"}};
  for (const Endpoint& e : kKeyed) {
    for (Key k : {Key::Missing, Key::Wrong}) {
      Reply r = std::string(e.method) == "GET" ? Get(e.file, k) : Post(e.file, anyFields, k);
      EXPECT_EQ(r.status, 401) << e.file << (k == Key::Missing ? " without key" : " wrong key");
      EXPECT_EQ(r.Json().value("status", ""), "error") << e.file;
    }
  }
  // A wrong key that differs only in its last character, and the key in another letter case.
  std::string nearly = key_;
  // A key ending in 'a' gets 'b' and any other ending gets 'a', so the copy differs from key_
  // whatever its last character is. key_ must not be empty.
  nearly.back() = nearly.back() == 'a' ? 'b' : 'a';
  std::string upper = key_;
  // toupper is undefined for a negative char, hence the cast. key_ needs at least one lower-case
  // letter, or this copy would equal it.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& k : {nearly, upper, std::string()}) {
    auto r = Client()->Get("/kestrova/get_settings.php", {{"X-Auth-Key", k}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << "key '" << k << "'";
  }
}

TEST_F(BackendTest, VersionFileAndProbeNeedNoKey) {
  ASSERT_TRUE(server_->SetVersion("2.3.4"));
  Reply v = Get("version.txt", Key::Missing);
  EXPECT_EQ(v.status, 200);
  EXPECT_EQ(v.body, "2.3.4\n");
  // rfind from position 0 matches at the start alone, so a charset after the media type is
  // accepted.
  EXPECT_EQ(v.content_type.rfind("text/plain", 0), 0u) << v.content_type;

  EXPECT_EQ(Get("/probe", Key::Missing).status, 200);
  auto head = Client()->Head("/probe");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
}

TEST_F(BackendTest, UnknownPathsAndMissingFieldsAreBrokenRequests) {
  EXPECT_EQ(Get("no_such.php").status, 404);
  EXPECT_EQ(Post("login.php", {{"email", "a@b.c"}}).status, 400);
  // The fractional amount earns the 400: the same type and empty sub_type with the amount "1" are
  // a valid form for a real account.
  EXPECT_EQ(Post("update_progress.php",
                 {{"lid", "l"}, {"email", "e"}, {"type", "raffle"}, {"sub_type", ""}, {"amount", "1.5"}})
                .status,
            400);
}

TEST_F(BackendTest, RequestLogHoldsMethodPathAndStatusOnly) {
  AddUser("logged@example.com", "Tr0ub4dor-x");
  // Counting first keeps lines logged during the setup out of the comparison below.
  const size_t before = LogLines().size();
  Post("login.php", {{"email", "logged@example.com"}, {"password", "Tr0ub4dor-x"}});
  Get("get_settings.php", Key::Wrong);
  std::vector<std::string> lines = LogLines(before + 2);
  ASSERT_EQ(lines.size(), before + 2);
  std::vector<std::string> last(lines.end() - 2, lines.end());
  // Sorting makes the comparison independent of which of the two requests was logged first.
  std::sort(last.begin(), last.end());
  EXPECT_EQ(last, (std::vector<std::string>{"GET /kestrova/get_settings.php 401",
                                            "POST /kestrova/login.php 200"}));
  // This covers the earlier lines too. Part of the password is enough to fail.
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("Tr0ub4dor"), std::string::npos) << l;
    EXPECT_EQ(l.find(key_), std::string::npos) << l;
    EXPECT_EQ(l.find("logged@"), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace kestrova::backend::testing
