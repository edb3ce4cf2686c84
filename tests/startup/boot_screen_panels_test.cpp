// The boot screen shows one panel at a time: the no-internet panel, opaque, above the
// maintenance, update, error and banned panels; "Loading…" goes once any of them shows. In
// airplane mode every request fails as a transport error and the no-internet panel shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/standins/airplane_http.h"
#include "scenes/Scenes.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

// Scripts a local server's answers to the boot requests, loads the boot scene and checks which
// panels end up visible. Routes and stored preferences have to be in place before LoadScene, since
// loading starts the checks that use them. One test runs a table of reply combinations and looks
// at the panels after every step, not just at the end. The airplane tests put a refusing HTTP
// client between the engine and the same server, so the server's request list shows whether
// anything got through.
constexpr const char* kVersion = "/kestrova/version.txt";
constexpr const char* kSettings = "/kestrova/get_settings.php";
constexpr const char* kBan = "/kestrova/isBanned.php";

// The panels counted by ShownPanels, whose result follows this order. A new boot panel has to be
// added here, or the one-at-a-time check will not see it.
const char* kPanels[] = {"Canvas/NoInternetPanel", "Canvas/MaintenancePanel", "Canvas/UpdatePanel",
                         "Canvas/ErrorPanel", "Canvas/BannedPanel"};

class BootScreenPanels : public AppFixture {
 protected:
  // The server is a member, so it is already built when this body asks for its address. Version
  // 1.0.3 matches the "1.0.3" replies below, while "9.9.9" means an update is due.
  BootScreenPanels() {
    UseBackend(server.base());
    SetAppVersion("1.0.3");
  }
  std::vector<std::string> ShownPanels() const {
    std::vector<std::string> out;
    for (const char* p : kPanels)
      if (Shown(p)) out.push_back(p);
    return out;
  }
  ScriptServer server;
};

TEST_F(BootScreenPanels, OnePanelAtATimeAndNoLoadingOnceOneShows) {
  // One row: the four scripted replies, whether a signed-in user is stored, and the panels and
  // "Loading…" state expected at the end.
  struct Case {
    const char* name;
    Reply probe, version, settingsReply, ban;
    bool session;
    std::vector<std::string> shown;
    bool loading;
  };
  const char* ok = R"({"status":"success","settings":{"maintenance_mode":"false"}})";
  const char* maintenance = R"({"status":"success","settings":{"maintenance_mode":"true","maintenance_message":"Back soon"}})";
  // An unreadable version leads to the maintenance panel even though the settings say maintenance
  // is off. The last row is the only one that ends without a panel, so "Loading…" stays. The two
  // rows with a failing ban check are also the two with a stored session.
  const Case cases[] = {
      {"probe and version fail", Reply::Text("", 500), Reply::Dropped(), Reply::Text(ok), Reply::Text("{}"), false,
       {"Canvas/NoInternetPanel"}, false},
      {"probe fails, update due", Reply::Text("", 500), Reply::Text("9.9.9"), Reply::Text(ok), Reply::Text("{}"), false,
       {"Canvas/NoInternetPanel"}, false},
      {"probe fails, maintenance", Reply::Text("", 404), Reply::Text("1.0.3"), Reply::Text(maintenance),
       Reply::Text("{}"), false, {"Canvas/NoInternetPanel"}, false},
      {"probe fails, ban check fails", Reply::Text("", 500), Reply::Text("1.0.3"), Reply::Text(ok), Reply::Dropped(),
       true, {"Canvas/NoInternetPanel"}, false},
      {"online, version unreadable", Reply::Text(""), Reply::Text("x", 404), Reply::Text(ok), Reply::Text("{}"), false,
       {"Canvas/MaintenancePanel"}, false},
      {"online, maintenance", Reply::Text(""), Reply::Text("1.0.3"), Reply::Text(maintenance), Reply::Text("{}"), false,
       {"Canvas/MaintenancePanel"}, false},
      {"online, ban check fails", Reply::Text(""), Reply::Text("1.0.3"), Reply::Text(ok), Reply::Dropped(), true,
       {"Canvas/ErrorPanel"}, false},
      {"online, settings unavailable", Reply::Text(""), Reply::Text("1.0.3"), Reply::Text("{}"), Reply::Text("{}"),
       false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so a session stored by an earlier row would otherwise carry over
    // into the next.
    prefs().DeleteAll();
    if (c.session) {
      prefs().SetString("email", "ann@example.com");
      prefs().SetString("lid", "L1");
    }
    server.ClearRoutes();
    server.On("HEAD", "/probe", c.probe);
    server.On("GET", kVersion, c.version);
    server.On("GET", kSettings, c.settingsReply);
    server.On("POST", kBan, c.ban);
    LoadScene("BootScene");
    // Panels may open in any order as replies come: never two at once, after any frame.
    for (int i = 0; i < 40 && engine->activeSceneName() == "BootScene"; ++i) {
      // Lets pending replies arrive before the step, with a limit so that a request that hangs
      // cannot stall the loop.
      PumpUntil([&] { return engine->http()->InFlight() == 0; }, 0.5);
      Step(0.25);
      // No panel is fine while replies are still pending; two at once stops the test and names the
      // step.
      ASSERT_LE(ShownPanels().size(), 1u) << "frame " << i;
    }
    EXPECT_EQ(ShownPanels(), c.shown);
    EXPECT_EQ(Shown("Canvas/Loading"), c.loading);
  }
}

TEST_F(BootScreenPanels, TheNoInternetPanelHidesWhatIsBehindIt) {
  server.On("HEAD", "/probe", Reply::Text("", 500));
  server.On("GET", kVersion, Reply::Text("1.0.3"));
  server.On("GET", kSettings, Reply::Text("{}"));
  LoadScene("BootScene");
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Shown("Canvas/NoInternetPanel"));
  const Image* backdrop = Get<Image>("Canvas/NoInternetPanel");
  ASSERT_NE(backdrop, nullptr);
  // Exactly 1: any lower alpha would let the panels behind show through.
  EXPECT_EQ(backdrop->color.a, 1.f);
  const UiRect r = Object("Canvas/NoInternetPanel")->rect;
  // 540 by 960 is the whole reference screen; a backdrop reaching past its edges passes too.
  EXPECT_TRUE(r.x <= 0 && r.y <= 0 && r.w >= 540 && r.h >= 960) << "covers the whole screen";
}

class AirplaneMode : public BootScreenPanels {
 protected:
  // The wrapper is built around the current client before it takes that client's place in
  // Platform(). The switch is a callback that reads the settings, so a test can flip airplane mode
  // without rebuilding anything.
  AirplaneMode() {
    airplane = std::make_unique<AirplaneModeHttpClient>(*Platform().http, [this] { return settings.airplane_mode; });
    // The app's engine talks through the airplane switch, as the app's main loop sets it up.
    engine = std::make_unique<Engine>(clock, airplane.get());
    Platform().http = airplane.get();
  }
  // The engine holds a plain pointer to the airplane client. Members of this class are destroyed
  // before those of the base, so without the reset the engine would outlive its client.
  ~AirplaneMode() override { engine.reset(); }
  std::unique_ptr<AirplaneModeHttpClient> airplane;
};

TEST_F(AirplaneMode, EveryRequestFailsAndTheNoInternetPanelShows) {
  settings.airplane_mode = true;
  device->SetReachability(NetworkReachability::NotReachable);
  // The server would answer the probe and version normally, so the panel can only come from
  // airplane mode and the unreachable device.
  server.On("HEAD", "/probe", Reply::Text(""));
  server.On("GET", kVersion, Reply::Text("1.0.3"));
  LoadScene("BootScene");
  ASSERT_TRUE(Settle());
  Step();
  EXPECT_TRUE(Shown("Canvas/NoInternetPanel"));
  EXPECT_FALSE(Shown("Canvas/Loading"));
  EXPECT_TRUE(server.Requests().empty()) << "nothing left the phone";

  // The retry while still in airplane mode stays on the panel.
  ASSERT_TRUE(Press("Canvas/NoInternetPanel/RetryButton"));
  ASSERT_TRUE(Settle());
  // The panel was already showing before the retry, so this log line is what proves the button did
  // a new check.
  EXPECT_TRUE(Logged(LogLevel::Info, "İnternet hala yok."));
  EXPECT_TRUE(Shown("Canvas/NoInternetPanel"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AirplaneMode, RefusalsArriveFromPollAsTransportErrors) {
  settings.airplane_mode = true;
  std::vector<HttpResponse> got;
  HttpRequest request;
  // User, port, path and query are there to be stripped: the error below must name only the host,
  // api.example.com.
  request.url = "https://user@api.example.com:8443/kestrova/get_settings.php?x=1";
  airplane->Send(request, [&](const HttpResponse& r) { got.push_back(r); });
  EXPECT_TRUE(got.empty()) << "never inside Send";
  EXPECT_EQ(airplane->InFlight(), 1u);
  // The refusal is held until Poll and counts as in flight until then, so callers get their
  // callback after Send has returned, as with a real request.
  airplane->Poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].success);
  // Status 0 means no HTTP response came at all, unlike a server's error code.
  EXPECT_EQ(got[0].status, 0);
  EXPECT_EQ(got[0].error, "Could not resolve host: api.example.com");
  EXPECT_EQ(airplane->InFlight(), 0u);

  // Switched off, requests reach the network again.
  settings.airplane_mode = false;
  server.On("GET", "/hello", Reply::Text("hi"));
  request.url = server.base() + "hello";
  airplane->Send(request, [&](const HttpResponse& r) { got.push_back(r); });
  // Two, because the earlier refusal is still in the list; the real reply becomes got[1].
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
  EXPECT_TRUE(got[1].success);
  EXPECT_EQ(got[1].body, "hi");
}

}  // namespace
}  // namespace kestrova::testing
