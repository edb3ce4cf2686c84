// The boot sequence against the stand-in backend: a new device, a returning one, a banned one,
// and bad replies from a broken server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/server.h"
#include "tests/journeys/backend_journey.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

// Runs the real boot scene against a live backend and checks where it ends and what it leaves in
// the preferences. Each test first prepares the server and the stored keys, since the boot reads
// both, then loads BootScene and pumps frames and network together. A stored email and lid lead to
// the home scene, none to onboarding, and a ban or unusable replies keep the app on BootScene.
class BootJourney : public BackendJourney {
 protected:
  BootJourney() { StartBackend(); }

  // A failed insert is only recorded here, and the test goes on with an empty record, so its later
  // checks fail too.
  backend::UserRecord AddUser(const std::string& email, int64_t tickets, bool banned = false) {
    backend::NewUser u;
    u.email = email;
    u.tickets = tickets;
    // In millionths: 12'500'000 is the 12.5 that the home header shows.
    u.balance_micro = 12'500'000;
    u.banned = banned;
    std::string error;
    auto added = backend->AddUser(u, "Pass1234word", &error);
    EXPECT_TRUE(added) << error;
    return added.value_or(backend::UserRecord{});
  }

  // Runs a frame before each check and returns false if the scene is not active within 10 real
  // seconds.
  bool BootTo(const std::string& scene) {
    LoadScene("BootScene");
    return PumpUntil(
        [&] {
          Step();
          return engine->activeSceneName() == scene;
        },
        10);
  }
};

TEST_F(BootJourney, NewDeviceGoesToOnboardingWithSettingsCached) {
  backend::ServerSettings s;
  s.deposit_enabled = false;
  s.deposit_disabled_message = "Deposits resume on Monday.";
  ASSERT_TRUE(backend->SetSettings(s).ok);
  // Planted so that its absence afterwards proves the boot removed it.
  prefs().SetInt("firstLaunch", 1);

  ASSERT_TRUE(BootTo("infoScene"));
  EXPECT_FALSE(prefs().HasKey("firstLaunch"));
  // The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(prefs().GetInt("deposit_enabled", -1), 0);
  EXPECT_EQ(prefs().GetInt("withdraw_enabled", -1), 1);
  EXPECT_EQ(prefs().GetString("deposit_disabled_message"), "Deposits resume on Monday.");
  EXPECT_FALSE(prefs().HasKey("email"));
}

TEST_F(BootJourney, StoredSessionPassesBanCheckAndShowsServerProfile) {
  auto user = AddUser("ann@example.com", 42);
  prefs().SetString("email", user.email);
  prefs().SetString("lid", user.lid);
  prefs().SetInt("ticket", 1);  // a stale copy, replaced by the server's

  ASSERT_TRUE(BootTo("MainScene"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/Header/TicketText"), "42");
  EXPECT_EQ(TextOf("Canvas/Header/BalanceText"), "12.5");
  EXPECT_EQ(TextOf("Canvas/ProfileCard/LidText"), "lid: " + user.lid);
  EXPECT_EQ(TextOf("Canvas/ProfileCard/RefCodeText"), user.ref_code);
  EXPECT_EQ(prefs().GetInt("ticket"), 42);
  EXPECT_EQ(prefs().GetString("api_key"), user.api_key);
  EXPECT_TRUE(LoggedContaining("✅ Auto login log sent: "));
  EXPECT_EQ(backend->store().LoginLogCount("auto_login"), 1);
}

TEST_F(BootJourney, BannedUsersDeviceEndsWithEmptyStore) {
  auto user = AddUser("gone@example.com", 5, /*banned=*/true);
  prefs().SetString("email", user.email);
  prefs().SetString("lid", user.lid);
  prefs().SetInt("AgreedTerms", 1);

  LoadScene("BootScene");
  // A banned boot never leaves BootScene, so the wait is for the panel, not a scene name.
  ASSERT_TRUE(PumpUntil(
      [&] {
        Step();
        return Shown("Canvas/BannedPanel");
      },
      10));
  EXPECT_EQ(engine->activeSceneName(), "BootScene");
  // The test never sets deposit_enabled; the boot caches it for a new device, so its absence here
  // shows that no cached setting remains either.
  for (const char* key : {"email", "lid", "AgreedTerms", "deposit_enabled"}) EXPECT_FALSE(prefs().HasKey(key)) << key;
  EXPECT_TRUE(Logged(LogLevel::Warning, "❌ User is banned. App will not continue."));
}

// A broken server: every endpoint answers with one kind of bad reply. The boot never crashes or
// hangs, stays on its screen and leaves the stored session as it was.
TEST_F(BootJourney, BadRepliesLeaveTheStoreAsItWas) {
  ScriptServer broken;
  UseBackend(broken.base());
  // Markup, an empty body, wrong JSON types, a number too large for a double, and a dropped
  // connection.
  const Reply bad[] = {
      Reply::Text("<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>"),
      Reply::Text(""),
      Reply::Json(R"({"status":["success"],"settings":"nope"})"),
      Reply::Json(R"({"status":1e999999,"settings":{"deposit_enabled":true}})"),
      Reply::Dropped(),
  };
  for (const Reply& reply : bad) {
    SCOPED_TRACE(reply.body);
    broken.Reset();
    // The probe and version still answer properly; only the settings and login-log endpoints get
    // the bad reply.
    broken.On("HEAD", "/probe", Reply::Text(""));
    broken.On("GET", "/kestrova/version.txt", Reply::Text(settings.app_version));
    broken.On("GET", "/kestrova/get_settings.php", reply);
    broken.On("POST", "/kestrova/auto_login_log.php", reply);
    // Clears what an earlier round may have stored, so each reply is judged alone.
    prefs().DeleteAll();
    prefs().SetString("email", "ann@example.com");
    prefs().SetString("lid", "L1");
    LoadScene("BootScene");
    ASSERT_TRUE(Settle());
    // Lets four seconds of game time pass, so that later steps of the boot are covered too.
    Advance(4);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(engine->activeSceneName(), "BootScene");
    EXPECT_EQ(prefs().GetString("lid"), "L1");
    EXPECT_FALSE(prefs().HasKey("deposit_enabled"));
  }
}

}  // namespace
}  // namespace kestrova::testing
