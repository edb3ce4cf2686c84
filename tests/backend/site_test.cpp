// The product web pages the app links to are served as pages, without a key.
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// Pages are fetched without the key, since a browser that follows a link sends none. Each must
// show its own heading, so one general page served for every path would fail.
TEST_F(BackendTest, TheAppsLinksOpenRealPages) {
  struct Case {
    const char* path;
    const char* heading;
  } cases[] = {
      {"/", "<h1>Kestrova</h1>"},
      {"/privacy_policy.html", "<h1>Privacy policy</h1>"},
      {"/terms_of_service.html", "<h1>Terms of service</h1>"},
      {"/report-error.html", "<h1>Report an error</h1>"},
      {"/claim_reward.html", "<h1>Claim a reward</h1>"},
      {"/store/com.brackwell.kestrova", "<h1>Kestrova in the store</h1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Reply r = Get(c.path, Key::Missing);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
    EXPECT_NE(r.body.find(c.heading), std::string::npos);
  }
  // The counterpart: an unknown page gives 404, so the 200s above mean the pages exist.
  EXPECT_EQ(Get("/no_such_page.html", Key::Missing).status, 404);
}

}  // namespace
}  // namespace kestrova::backend::testing
