/*
 * Boots the real boot scene against a scripted HTTP server and a fake device, then checks the log,
 * the preference store, the panels and the active scene. A boot that goes well reads the version
 * file, then the settings, which it caches. With a stored session it posts an auto login log,
 * waits three seconds and posts the ban check, whose answer decides the scene. Preferences, logs,
 * routes and recorded requests outlive a single boot, so the table tests clear what they compare
 * before each case. The last test drives a smaller router scene that makes none of these requests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "Scripts/startup/SettingsManager.h"
#include "Scripts/startup/introScript.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

using ScriptReply = Reply;
using Fields = NameValues;

constexpr const char* kVersion = "/kestrova/version.txt";
constexpr const char* kSettings = "/kestrova/get_settings.php";
constexpr const char* kBan = "/kestrova/isBanned.php";
constexpr const char* kAutoLogin = "/kestrova/auto_login_log.php";

// The flags arrive partly as strings and partly as a bare false, and the boot has to read both
// forms. With maintenance_mode "false" the sequence goes on to routing, which is why this is the
// default reply of RouteBoot.
const char* kSettingsOk =
    R"({"status":"success","settings":{"deposit_enabled":"true","withdraw_enabled":false,"maintenance_mode":"false",)"
    R"("deposit_disabled_message":"Deposits off","withdraw_disabled_message":"Withdrawals off","maintenance_message":"Back soon"}})";

class BootTest : public AppFixture {
 protected:
  // The version set here equals the "1.0.3" that most tests serve, so their boots count as up to
  // date. Tests that add their routes by hand rely on the probe route from this constructor.
  BootTest() {
    UseBackend(server.base());
    SetAppVersion("1.0.3");
    server.On("HEAD", "/probe", Reply::Text(""));
  }
  // Ends when the network and the scene have settled, but does not spend the three second wait
  // before routing. A test that wants the ban check or the next scene has to call Advance
  // afterwards.
  void Boot() {
    LoadScene("BootScene");
    Settle();
  }
  // Fresh routes for one more boot (the probe, the version file, the settings), nothing recorded.
  void RouteBoot(ScriptReply version, ScriptReply settingsReply = Reply::Text(kSettingsOk)) {
    // ClearRoutes also drops the probe route, so it must be added again below. Clearing the
    // requests lets a loop expect a count of one, or read at(0), without seeing the request of the
    // case before.
    server.ClearRoutes();
    server.ClearRequests();
    server.On("HEAD", "/probe", Reply::Text(""));
    server.On("GET", kVersion, std::move(version));
    server.On("GET", kSettings, std::move(settingsReply));
  }
  // Both keys together make a session. With either one missing, the boot opens infoScene and sends
  // neither the auto login log nor the ban check.
  void StoreSession() {
    prefs().SetString("email", "ann@example.com");
    prefs().SetString("lid", "L1");
  }
  // Single frames, waiting for the network between them, until `happened` holds after one; then
  // the scene at the end of that frame and one frame later. A load "at once" has happened by the
  // end of the frame that asked for it; one "in the background" takes one frame more.
  std::pair<std::string, std::string> ScenesAround(const std::function<bool()>& happened) {
    // The cap of 500 rounds turns a condition that never holds into a failed expectation instead
    // of an endless loop. The condition is evaluated once more after the loop, so it must have no
    // side effects.
    for (int i = 0; i < 500 && !happened(); ++i) {
      engine->http()->Wait(0.01);
      Step(0);
    }
    EXPECT_TRUE(happened());
    std::string first = engine->activeSceneName();
    Step(0);
    return {first, engine->activeSceneName()};
  }
  ScriptServer server;
};

// Being up to date means being equal after clean-up, not being new enough: "1.0.2" and "1.0.4"
// both bring up the update panel for an app at "1.0.3". Blanks around the text, a carriage return
// inside it and letter case do not count, though the log keeps the server's capitals. A version
// file that cannot be read leads to the maintenance panel instead.
TEST_F(BootTest, VersionFileCases) {
  struct Case {
    const char* app;
    ScriptReply reply;
    bool upToDate;
    const char* panel;   // shown instead when not up to date
    const char* latest;  // the server's version as logged, or nullptr when none was read
  };
  const Case cases[] = {
      {"1.0.3", Reply::Text("1.0.3\r\n"), true, nullptr, "1.0.3"},
      {"1.0.3", Reply::Text("  1.0.3  "), true, nullptr, "1.0.3"},
      {"1.0.3", Reply::Text("1.0\r.3"), true, nullptr, "1.0.3"},
      {"1.0.3-beta", Reply::Text("1.0.3-BETA"), true, nullptr, "1.0.3-BETA"},
      {"1.0.3", Reply::Text("1.0.2"), false, "Canvas/UpdatePanel", "1.0.2"},
      {"1.0.3", Reply::Text("1.0.4"), false, "Canvas/UpdatePanel", "1.0.4"},
      {"1.0.3", Reply::Text("missing", 404), false, "Canvas/MaintenancePanel", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    RouteBoot(c.reply);
    SetAppVersion(c.app);
    // Without this, the "up to date" line of the first rows would still be in the log when the
    // later rows expect it to be missing.
    ClearLogs();
    Boot();
    EXPECT_EQ(Logged(LogLevel::Info, "Uygulama güncel."), c.upToDate);
    if (c.latest) {
      EXPECT_TRUE(Logged(LogLevel::Info, std::string("Current: ") + c.app + " | Latest: " + c.latest));
    } else {
      EXPECT_FALSE(LoggedContaining("Current: "));
    }
    // The settings request doubles as proof that the sequence went on: one request when the
    // versions match, none when a panel stopped the boot.
    EXPECT_EQ(server.RequestsTo(kSettings).size(), c.upToDate ? 1u : 0u);
    if (c.panel) {
      EXPECT_TRUE(Shown(c.panel));
    }
    // The version file is fetched without the app key, unlike the settings and the POST requests.
    EXPECT_TRUE(server.RequestsTo(kVersion).at(0).Header("X-Auth-Key").empty());
  }
  // This reads the log left by the last row. It holds only while the 404 case stays at the end of
  // the table, because each round clears the log before booting.
  EXPECT_TRUE(Logged(LogLevel::Warning, "Versiyon kontrolü yapılamadı: HTTP/1.1 404 Not Found"));
}

TEST_F(BootTest, VersionFileTimesOutAfterTenSeconds) {
  server.On("GET", kVersion, Reply::Held());
  LoadScene("BootScene");
  // The probe's reply is in before virtual time runs, so only the held version file can time out.
  PumpUntil([&] { return server.RequestsTo(kVersion).size() == 1 && engine->http()->InFlight() == 1; });
  // 9.5 seconds leave the request waiting, and 0.6 more make 10.1, just past the limit. The two
  // steps together pin the timeout between those values.
  Advance(9.5);
  EXPECT_FALSE(Shown("Canvas/MaintenancePanel"));
  Advance(0.6);
  Settle();
  EXPECT_TRUE(Shown("Canvas/MaintenancePanel"));
  EXPECT_TRUE(LoggedContaining("Versiyon kontrolü yapılamadı: "));
  // No settings have been read at this point, so the panel carries its general text and not a
  // message from the server.
  EXPECT_EQ(TextOf("Canvas/MaintenancePanel/Message"), "We are currently undergoing maintenance. Please check back later.");
  server.Release();
}

// Without a connection the boot logs a warning and stops quietly: no version request and neither
// of the two panels.
TEST_F(BootTest, OfflineStopsBeforeAnyRequest) {
  device->SetOffline();
  // Stored first so that its absence below shows that the boot removes this key even when it is
  // offline.
  prefs().SetInt("firstLaunch", 1);
  Boot();
  EXPECT_TRUE(Logged(LogLevel::Warning, "İnternet bağlantısı yok, API çağrısı yapılmayacak."));
  EXPECT_TRUE(server.RequestsTo(kVersion).empty());
  EXPECT_FALSE(prefs().HasKey("firstLaunch"));
  EXPECT_FALSE(Shown("Canvas/MaintenancePanel"));
  EXPECT_FALSE(Shown("Canvas/UpdatePanel"));
}

// A flag is stored as 1 for a JSON true or for the word "true" in any letter case with blanks
// around it: "TRUE " and " true" give 1. The strings "1" and "no" give 0. A success reply without
// a settings object is still accepted and stores 0 for the flags and empty messages.
TEST_F(BootTest, SettingsFlagsAreCached) {
  struct Case {
    const char* body;
    int deposit, withdraw, maintenance;
    const char* depositMessage;
    bool routes;
  };
  const Case cases[] = {
      {R"({"status":"success","settings":{"deposit_enabled":"TRUE ","withdraw_enabled":"1","maintenance_mode":"no","deposit_disabled_message":"D"}})",
       1, 0, 0, "D", true},
      {R"({"status":"success","settings":{"deposit_enabled":true,"withdraw_enabled":" true","maintenance_mode":false}})", 1, 1, 0, "", true},
      {R"({"status":"success"})", 0, 0, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    RouteBoot(Reply::Text("1.0.3"), Reply::Text(c.body));
    // The store is emptied so that the values read below come from this case's boot and not from
    // the one before.
    prefs().DeleteAll();
    ClearLogs();
    Boot();
    EXPECT_TRUE(Logged(LogLevel::Info, "Settings updated & cached."));
    // The fallback of -1 tells a key that was never written from a stored 0; the "?" below does
    // the same for an empty message.
    EXPECT_EQ(prefs().GetInt("deposit_enabled", -1), c.deposit);
    EXPECT_EQ(prefs().GetInt("withdraw_enabled", -1), c.withdraw);
    EXPECT_EQ(prefs().GetInt("maintenance_mode", -1), c.maintenance);
    EXPECT_EQ(prefs().GetString("deposit_disabled_message", "?"), c.depositMessage);
    // The bodies do not contain these two messages, so finding the keys shows that a missing
    // message is written too.
    EXPECT_TRUE(prefs().HasKey("withdraw_disabled_message"));
    EXPECT_TRUE(prefs().HasKey("maintenance_message"));
    // 2.9 seconds are too short and 2.9 + 0.2 = 3.1 are enough, which pins the wait at about three
    // seconds. The two frames afterwards let the background load take effect, and with no session
    // stored it leads to infoScene.
    Advance(2.9);
    EXPECT_EQ(engine->activeSceneName(), "BootScene");
    Advance(0.2);
    Step();
    Step();
    EXPECT_EQ(engine->activeSceneName(), "infoScene");
  }
  EXPECT_EQ(server.RequestsTo(kSettings).at(0).Header("X-Auth-Key"), settings.app_key);
}

// Only the exact string "success" as status lets the boot continue. "Success", a missing status
// and a JSON true are refused, as are a body that is not JSON and an empty one. These refusals log
// no fetch failure; an HTTP error does.
TEST_F(BootTest, SettingsRefusedOrBrokenStayOnBootScreen) {
  struct Case {
    ScriptReply reply;
    bool logsFailure;
  };
  const Case cases[] = {
      {Reply::Text(R"({"status":"Success","settings":{"deposit_enabled":"true"}})"), false},
      {Reply::Text(R"({"settings":{}})"), false},
      {Reply::Text(R"({"status":true})"), false},
      {Reply::Text("<html>oops</html>"), false},
      {Reply::Text(""), false},
      {Reply::Text("error", 500), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    RouteBoot(Reply::Text("1.0.3"), c.reply);
    prefs().DeleteAll();
    ClearLogs();
    Boot();
    // Four seconds are more than the wait before routing, so still being on BootScene means that
    // no routing is coming, not that it is merely late.
    Advance(4);
    EXPECT_EQ(engine->activeSceneName(), "BootScene");
    EXPECT_FALSE(prefs().HasKey("deposit_enabled"));
    EXPECT_FALSE(Logged(LogLevel::Info, "Settings updated & cached."));
    EXPECT_EQ(Logged(LogLevel::Error, "Settings fetch failed: HTTP/1.1 500 Internal Server Error"), c.logsFailure);
    // The screen's status line says what the log says instead of loading for ever.
    EXPECT_EQ(TextOf("Canvas/Loading"),
              c.logsFailure ? "Settings fetch failed: HTTP/1.1 500 Internal Server Error" : "Loading…");
  }
}

TEST_F(BootTest, TheBanCheckOpensTheHomeSceneInTheBackground) {
  RouteBoot(Reply::Text("1.0.3"));
  server.On("POST", kAutoLogin, Reply::Text("logged"));
  // Held, so that the reply cannot land inside the frames that advance the clock: the frame it
  // lands in is the one under test.
  server.On("POST", kBan, Reply::Held(Reply::Text(R"({"status":"active"})")));
  StoreSession();
  Boot();
  Advance(3.1);
  // The ban request goes out after the wait, and this returns once the server holds it. From here
  // on the test decides in which frame the reply can arrive.
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  EXPECT_EQ(engine->activeSceneName(), "BootScene");
  server.Release();
  // No request in flight marks the frame in which the client took the ban reply, so the pair holds
  // the scene of that frame and of the next one.
  auto [first, next] = ScenesAround([&] { return engine->http()->InFlight() == 0; });
  EXPECT_EQ(server.RequestsTo(kBan).size(), 1u);
  EXPECT_EQ(first, "BootScene") << "the reply's own frame still shows the boot screen";
  EXPECT_EQ(next, "MainScene");
}

TEST_F(BootTest, MaintenanceWithAPanelButNoLabelShowsNothingAndStops) {
  server.On("GET", kVersion, Reply::Text("1.0.3"));
  server.On("GET", kSettings,
            Reply::Text(R"({"status":"success","settings":{"maintenance_mode":"true","maintenance_message":"Back at noon"}})"));
  StoreSession();
  LoadScene("BootScene");
  auto* manager = engine->FindObjectOfType<SettingsManager>();
  ASSERT_NE(manager, nullptr);
  // The label has to be taken away after the scene exists and before the settings reply is
  // handled. That is why this test loads the scene itself instead of calling Boot, which would
  // settle first.
  manager->maintenanceText = nullptr;
  Settle();
  Advance(4);
  Settle();
  EXPECT_EQ(prefs().GetInt("maintenance_mode", -1), 1) << "the cache is written first";
  EXPECT_FALSE(Shown("Canvas/MaintenancePanel"));
  EXPECT_TRUE(server.RequestsTo(kBan).empty()) << "the sequence stops: no routing";
  EXPECT_EQ(engine->activeSceneName(), "BootScene");
}

TEST_F(BootTest, MaintenanceShowsServerMessageAfterCaching) {
  server.On("GET", kVersion, Reply::Text("1.0.3"));
  server.On("GET", kSettings,
            Reply::Text(R"({"status":"success","settings":{"maintenance_mode":"true","maintenance_message":"Back at noon"}})"));
  // With a session stored, a boot that went on would post the ban check. The empty request list
  // below therefore proves that maintenance ended the sequence.
  StoreSession();
  Boot();
  Advance(4);
  EXPECT_TRUE(Shown("Canvas/MaintenancePanel"));
  EXPECT_EQ(TextOf("Canvas/MaintenancePanel/Message"), "Back at noon");
  EXPECT_EQ(prefs().GetInt("maintenance_mode", -1), 1);
  EXPECT_EQ(prefs().GetString("maintenance_message"), "Back at noon");
  EXPECT_TRUE(server.RequestsTo(kBan).empty());
  EXPECT_EQ(engine->activeSceneName(), "BootScene");
}

TEST_F(BootTest, AutoLoginLogOnlyWithBothKeys) {
  server.On("GET", kVersion, Reply::Text("1.0.3"));
  server.On("GET", kSettings, Reply::Text(kSettingsOk));
  server.On("POST", kAutoLogin, Reply::Text("{\"status\":\"success\"}"));
  // An e-mail address without a lid is half a session, which the boot treats like none at all.
  prefs().SetString("email", "ann@example.com");
  Boot();
  EXPECT_TRUE(server.RequestsTo(kAutoLogin).empty());
  Advance(3.1);
  Settle();
  Step();
  EXPECT_EQ(engine->activeSceneName(), "infoScene");
  EXPECT_TRUE(server.RequestsTo(kBan).empty());
}

TEST_F(BootTest, AutoLoginLogCarriesTheStoredPairAndOnlyLogsItsOutcome) {
  struct Case {
    ScriptReply reply;
    LogLevel level;
    const char* log;
  };
  const Case cases[] = {
      {Reply::Text("logged"), LogLevel::Info, "✅ Auto login log sent: logged"},
      {Reply::Text("down", 500), LogLevel::Warning, "❌ Auto login log failed: HTTP/1.1 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    RouteBoot(Reply::Text("1.0.3"));
    server.On("POST", kAutoLogin, c.reply);
    server.On("POST", kBan, Reply::Text(R"({"status":"active"})"));
    prefs().DeleteAll();
    StoreSession();
    ClearLogs();
    Boot();
    // The line is already in the log before the clock is advanced, so the auto login log is sent
    // ahead of the three second wait.
    EXPECT_TRUE(Logged(c.level, c.log));
    auto sent = server.RequestsTo(kAutoLogin);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, (Fields{{"email", "ann@example.com"}, {"lid", "L1"}}));
    EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
    // Whatever the log's outcome, the boot goes on to the ban check and home.
    Advance(3.1);
    Settle();
    Step();
    Step();
    EXPECT_EQ(engine->activeSceneName(), "MainScene");
    EXPECT_EQ(prefs().GetString("lid"), "L1");
  }
}

// Only the exact lower case "banned" blocks the user; "Banned" and a reply without a status both
// lead home. An HTTP error shows the error panel and keeps the session. A body that is not JSON
// leaves the boot scene without a panel.
TEST_F(BootTest, BanCheckOutcomes) {
  struct Case {
    ScriptReply reply;
    const char* scene;      // where the device ends
    const char* panel;      // shown on the boot scene, or nullptr
    bool storeKept;
    const char* log;        // the line logged, or nullptr
  };
  const Case cases[] = {
      {Reply::Text(R"({"status":"active"})"), "MainScene", nullptr, true, nullptr},
      {Reply::Text(R"({"status":"Banned"})"), "MainScene", nullptr, true, nullptr},
      {Reply::Text(R"({"message":"no status"})"), "MainScene", nullptr, true, nullptr},
      {Reply::Text(R"({"status":"banned"})"), "BootScene", "Canvas/BannedPanel", false, "❌ User is banned. App will not continue."},
      {Reply::Text("forbidden", 403), "BootScene", "Canvas/ErrorPanel", true, "Ban check failed: HTTP/1.1 403 Forbidden"},
      {Reply::Text("<html>"), "BootScene", nullptr, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    RouteBoot(Reply::Text("1.0.3"));
    server.On("POST", kAutoLogin, Reply::Text("logged"));
    server.On("POST", kBan, c.reply);
    prefs().DeleteAll();
    StoreSession();
    ClearLogs();
    Boot();
    EXPECT_TRUE(Logged(LogLevel::Info, "✅ Auto login log sent: logged"));
    Advance(3.1);
    Settle();
    Step();
    Step();
    EXPECT_EQ(engine->activeSceneName(), c.scene);
    if (c.panel) {
      EXPECT_TRUE(Shown(c.panel));
    }
    EXPECT_EQ(prefs().HasKey("lid"), c.storeKept);
    if (c.log) {
      EXPECT_TRUE(LoggedContaining(c.log));
    }
    // The settings were cached earlier in this same boot, so a missing deposit_enabled shows that
    // the ban wiped more than the session keys.
    if (!c.storeKept) {
      EXPECT_FALSE(prefs().HasKey("deposit_enabled"));  // the whole store goes
    }
    auto bans = server.RequestsTo(kBan);
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans[0].form, (Fields{{"email", "ann@example.com"}, {"lid", "L1"}, {"app_version", "1.0.3"}}));
  }
}

// The served "1.0.2" differs from the app's "1.0.3", which brings up the update panel that holds
// the store button.
TEST_F(BootTest, LinkHandlersAndVersionLabel) {
  server.On("GET", kVersion, Reply::Text("1.0.2"));
  Boot();
  ASSERT_TRUE(Shown("Canvas/UpdatePanel"));
  EXPECT_TRUE(Press("Canvas/UpdatePanel/StoreButton"));
  EXPECT_EQ(device->openedUrls().back(), settings.store_url);
  EXPECT_TRUE(Press("Canvas/VersionButton"));
  EXPECT_EQ(TextOf("Canvas/VersionButton/Text"), "v1.0.3");
}

// The version and ban replies of a row choose the panel: a different version gives the update
// panel, a 404 the maintenance panel, and a 403 from the ban check the error panel. In the first
// two rows the ban reply is only a filler, since the boot stops before that request.
TEST_F(BootTest, PanelButtons) {
  struct Case {
    const char* name;
    ScriptReply version;
    ScriptReply ban;
    std::vector<const char*> presses;
    std::string url;   // opened in the browser, or "" for none
    bool clearsStore;
    bool asking;  // the reset's confirmation is up afterwards
  };
  const Case cases[] = {
      {"update: store page", Reply::Text("1.0.2"), Reply::Text("{}"), {"Canvas/UpdatePanel/StoreButton"}, settings.store_url,
       false, false},
      {"maintenance: web site", Reply::Text("", 404), Reply::Text("{}"), {"Canvas/MaintenancePanel/WebsiteButton"},
       settings.website_url, false, false},
      // The reset erases the session for good: it asks first, and only the confirmation erases.
      {"error: reset asks", Reply::Text("1.0.3"), Reply::Text("", 403), {"Canvas/ErrorPanel/ResetButton"}, "", false, true},
      {"error: reset cancelled", Reply::Text("1.0.3"), Reply::Text("", 403),
       {"Canvas/ErrorPanel/ResetButton", "Canvas/ConfirmResetPanel/Box/CancelButton"}, "", false, false},
      {"error: reset confirmed", Reply::Text("1.0.3"), Reply::Text("", 403),
       {"Canvas/ErrorPanel/ResetButton", "Canvas/ConfirmResetPanel/Box/ConfirmButton"}, "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouteBoot(c.version);
    server.On("POST", kAutoLogin, Reply::Text("logged"));
    server.On("POST", kBan, c.ban);
    prefs().DeleteAll();
    StoreSession();
    // The list of opened addresses grows over the whole test, so each case compares against the
    // length it had at the start.
    const size_t opened = device->openedUrls().size();
    Boot();
    Advance(3.1);
    Settle();
    // The presses build on each other: the confirm and cancel buttons can only be pressed once the
    // reset button has opened their panel. A failed press therefore ends the test.
    for (const char* button : c.presses) ASSERT_TRUE(Press(button)) << button;
    EXPECT_EQ(Shown("Canvas/ConfirmResetPanel"), c.asking);
    if (c.asking) {
      EXPECT_NE(TextOf("Canvas/ConfirmResetPanel/Box/Message").find("password"), std::string::npos);
    }
    if (c.url.empty()) {
      EXPECT_EQ(device->openedUrls().size(), opened);
    } else {
      ASSERT_EQ(device->openedUrls().size(), opened + 1);
      EXPECT_EQ(device->openedUrls().back(), c.url);
    }
    // In the update and maintenance rows the settings were never fetched, so deposit_enabled is
    // missing there anyway. The stored lid is what makes the expression false for them.
    EXPECT_EQ(!prefs().HasKey("lid") && !prefs().HasKey("deposit_enabled"), c.clearsStore);
    EXPECT_EQ(engine->activeSceneName(), "BootScene");
  }
}

TEST_F(BootTest, SimpleRouterRoutesAfterItsDelayWithoutAnyCheck) {
  struct Case {
    bool email, lid;
    const char* scene;
  };
  const Case cases[] = {
      {true, true, "MainScene"}, {true, false, "infoScene"}, {false, true, "infoScene"}, {false, false, "infoScene"}};
  // The router runs alone in a scene made for this test, so the boot scene's own checks cannot add
  // requests or panels.
  engine->RegisterScene("routerScene", [](Engine& e) { e.CreateObject("Router")->AddComponent<introScript>(); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    prefs().DeleteAll();
    if (c.email) prefs().SetString("email", "ann@example.com");
    if (c.lid) prefs().SetString("lid", "L1");
    server.ClearRequests();
    LoadScene("routerScene");
    Step();
    Advance(2.9);
    EXPECT_EQ(engine->activeSceneName(), "routerScene");
    Advance(0.2);
    Step();
    Step();
    EXPECT_EQ(engine->activeSceneName(), c.scene);
    // None of the four backend paths may be asked: this router decides from the two stored keys
    // alone.
    for (const char* path : {kVersion, kSettings, kBan, kAutoLogin}) EXPECT_TRUE(server.RequestsTo(path).empty()) << path;
  }

  StoreSession();
  // The last case ended on infoScene, so the scene is loaded again to get a live component. Its
  // delay has not passed when deletePrefs is called directly.
  LoadScene("routerScene");
  Step();
  ASSERT_NE(engine->FindObjectOfType<introScript>(), nullptr);
  engine->FindObjectOfType<introScript>()->deletePrefs();
  EXPECT_FALSE(prefs().HasKey("email"));
  EXPECT_FALSE(prefs().HasKey("lid"));
}

}  // namespace
}  // namespace kestrova::testing
