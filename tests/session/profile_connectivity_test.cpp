/*
 * Runs the profile component and the connectivity checker in real scenes, with a scripted server
 * answering their requests and a fake device reporting the network. Each fixture points the app at
 * its own server, and its Build creates the scene and steps the engine once, which starts the
 * first fetch or probe. Stored preferences and replies therefore have to be in place before Build
 * when a test depends on them. Assertions made before Settle see the state ahead of the reply;
 * those after it see the outcome in labels, preferences, logs and recorded requests.
 */
#include <gtest/gtest.h>

#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/userDataScript.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

using ScriptReply = Reply;
using Fields = NameValues;

constexpr const char* kUserData = "/kestrova/get_user_data.php";

// A scene with one profile component and every label it can fill, two of them for the balance.
class ProfileTest : public AppFixture {
 protected:
  // The server member is constructed before this body runs, so its base address is ready here.
  ProfileTest() { UseBackend(server.base()); }

  // The labels are assigned inside the build callback, ahead of the step, so the component already
  // has them when it starts. With withLabels false the callback returns early and only the
  // component exists.
  void Build(bool withLabels = true) {
    engine->Build([&] {
      auto* root = engine->CreateObject("Profile");
      auto label = [&](const char* name) { return engine->CreateObject(name, root)->AddComponent<Text>(); };
      data = root->AddComponent<userDataScript>();
      if (!withLabels) return;
      // The null entry sits between two real labels: filling the list has to step over it and
      // still reach Balance2.
      data->balanceTexts = {label("Balance1"), nullptr, label("Balance2")};
      data->ticketText = label("Ticket");
      data->refCodeText = label("RefCode");
      data->refCodeLinkText = label("RefLink");
      data->lidText = label("Lid");
      data->emailText = label("Email");
    });
    Step();  // Start
  }
  std::string L(const char* name) { return TextOf(std::string("Profile/") + name); }
  // Call before Build, because the component reads the session at start. Balance 12.5 and ticket 7
  // differ from those in every scripted reply, so a check can tell the stored copy from a fetched
  // one.
  void StoreProfile() {
    prefs().SetString("email", "ann@example.com");
    prefs().SetString("lid", "L1");
    prefs().SetFloat("balance", 12.5f);
    prefs().SetInt("ticket", 7);
    prefs().SetString("ref_code", "ANN7");
  }

  ScriptServer server;
  // Null until Build, and not to be used once its game object has been destroyed.
  userDataScript* data = nullptr;
};

TEST_F(ProfileTest, ShowsStoredCopyThenServerValues) {
  StoreProfile();
  server.On("POST", kUserData,
            Reply::Text(R"({"status":"success","message":"","balance":3,"ticket":9,"ref_code":"NEW1","lid":"L2","api_key":"k-secret"})"));
  Build();
  // No reply has been applied yet, so these values can only come from the preferences.
  EXPECT_EQ(L("Balance1"), "12.5");
  EXPECT_EQ(L("Balance2"), "12.5");
  EXPECT_EQ(L("Ticket"), "7");
  EXPECT_EQ(L("Lid"), "lid: L1");
  EXPECT_EQ(L("RefLink"), settings.referral_site + "/ref/ANN7");
  EXPECT_EQ(L("Email"), "ann@example.com");
  Settle();
  EXPECT_EQ(L("Balance1"), "3");
  EXPECT_EQ(L("Ticket"), "9");
  EXPECT_EQ(L("RefCode"), "NEW1");
  EXPECT_EQ(L("Lid"), "lid: L2");
  EXPECT_EQ(prefs().GetInt("ticket"), 9);
  EXPECT_FLOAT_EQ(prefs().GetFloat("balance"), 3);
  EXPECT_EQ(prefs().GetString("ref_code"), "NEW1");
  EXPECT_EQ(prefs().GetString("lid"), "L2");
  EXPECT_EQ(prefs().GetString("api_key"), "k-secret");
  EXPECT_TRUE(Logged(LogLevel::Info, "✅ Kullanıcı verisi ve API Key güncellendi"));
  // The key is stored but must not be logged, so each captured line is searched for it.
  for (const auto& line : logs()) EXPECT_EQ(line.text.find("k-secret"), std::string::npos) << line.text;

  // The next fetch still sends the pair read when the scene started.
  data->RefreshUserData();
  Settle();
  auto sent = server.RequestsTo(kUserData);
  // One request comes from the scene start and one from RefreshUserData; the assert also guards
  // the index below.
  ASSERT_EQ(sent.size(), 2u);
  // The preferences hold lid L2 by now, yet the form still carries L1.
  EXPECT_EQ(sent[1].form, (Fields{{"email", "ann@example.com"}, {"lid", "L1"}}));
  EXPECT_EQ(sent[1].Header("X-Auth-Key"), settings.app_key);
}

TEST_F(ProfileTest, RefusedAndBrokenRepliesChangeNothing) {
  struct Case {
    ScriptReply reply;
    const char* log;  // the error line, or nullptr for a silent end
  };
  // A success status is not enough: the replies without lid or api_key, with an empty lid, or with
  // a number as lid are refused too. Their error line ends after the colon because they bring no
  // message text, while the first case appends "nope".
  const Case cases[] = {
      {Reply::Text(R"({"status":"error","message":"nope"})"), "Kullanıcı verisi alınamadı: nope"},
      {Reply::Text(R"({"status":"success","message":"","balance":1,"ticket":1,"ref_code":"X","api_key":"k"})"), "Kullanıcı verisi alınamadı: "},
      {Reply::Text(R"({"status":"success","balance":1,"ticket":1,"ref_code":"X","lid":"L1"})"), "Kullanıcı verisi alınamadı: "},
      {Reply::Text(R"({"status":"success","lid":"","api_key":"k"})"), "Kullanıcı verisi alınamadı: "},
      {Reply::Text("boom", 500), "Sunucu hatası: HTTP/1.1 500 Internal Server Error"},
      {Reply::Text("<html><body>Bad gateway</body></html>"), nullptr},
      {Reply::Text(""), nullptr},
      {Reply::Text(R"({"status":"success","ticket":"many","balance":"lots","lid":7,"api_key":"k"})"), "Kullanıcı verisi alınamadı: "},
      {Reply::Dropped(), nullptr},
  };
  StoreProfile();
  Build();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    server.ClearRoutes();
    server.ClearRequests();
    server.On("POST", kUserData, c.reply);
    // Several cases expect the same error text, so a line left from an earlier case would let a
    // later one pass.
    ClearLogs();
    data->RefreshUserData();
    Settle();
    if (c.log) {
      EXPECT_TRUE(Logged(LogLevel::Error, c.log));
    }
    EXPECT_EQ(prefs().GetInt("ticket"), 7);
    EXPECT_FLOAT_EQ(prefs().GetFloat("balance"), 12.5f);
    EXPECT_EQ(prefs().GetString("ref_code"), "ANN7");
    EXPECT_EQ(prefs().GetString("lid"), "L1");
    // StoreProfile never sets this key, so finding it would mean a refused reply had been partly
    // written.
    EXPECT_FALSE(prefs().HasKey("api_key"));
    EXPECT_EQ(L("Ticket"), "7");
    EXPECT_EQ(L("Balance1"), "12.5");
  }
}

// An e-mail without a lid does not count as a session: the fetch is attempted, logs the error and
// ends before any request goes out.
TEST_F(ProfileTest, NoSessionSendsNothing) {
  prefs().SetString("email", "ann@example.com");
  Build();
  Settle();
  EXPECT_TRUE(Logged(LogLevel::Info, "📡 Kullanıcı bilgisi yok -> Sunucudan veri çekiliyor..."));
  EXPECT_TRUE(Logged(LogLevel::Error, "Email veya lid boş, kullanıcı verisi alınamaz."));
  EXPECT_TRUE(server.RequestsTo(kUserData).empty());
  EXPECT_EQ(L("Ticket"), "");
}

// A ticket of 0 and an empty ref_code are valid, unlike an empty lid: the reply is applied, and
// 0.123456 shows as 0.1235. The link is checked before the reply, when no code is stored, and then
// ends right after "/ref/".
TEST_F(ProfileTest, EmptyRefCodeLinkAndNoLabels) {
  prefs().SetString("email", "ann@example.com");
  prefs().SetString("lid", "L1");
  server.On("POST", kUserData, Reply::Text(R"({"status":"success","balance":0.123456,"ticket":0,"ref_code":"","lid":"L1","api_key":"k"})"));
  Build();
  EXPECT_EQ(L("RefLink"), settings.referral_site + "/ref/");
  Settle();
  EXPECT_EQ(L("Balance1"), "0.1235");
  EXPECT_EQ(engine->targetFrameRate(), 60);
}

// With nothing to display on, the preferences are the only evidence that the fetch succeeded, and
// missing labels must not stop them from being written.
TEST_F(ProfileTest, AProfileWithoutLabelsStillStoresTheFetchedProfile) {
  StoreProfile();
  server.On("POST", kUserData,
            Reply::Text(R"({"status":"success","balance":4.25,"ticket":11,"ref_code":"R2","lid":"L1","api_key":"k"})"));
  Build(/*withLabels=*/false);
  Settle();
  EXPECT_EQ(server.RequestsTo(kUserData).size(), 1u);
  EXPECT_EQ(prefs().GetInt("ticket"), 11);
  EXPECT_FLOAT_EQ(prefs().GetFloat("balance"), 4.25f);
  EXPECT_EQ(prefs().GetString("ref_code"), "R2");
  EXPECT_EQ(prefs().GetString("api_key"), "k");
  EXPECT_TRUE(Logged(LogLevel::Info, "✅ Kullanıcı verisi ve API Key güncellendi"));
}

TEST_F(ProfileTest, ReplyAfterSceneLeftIsNotApplied) {
  StoreProfile();
  server.On("POST", kUserData,
            Reply::Held(Reply::Text(R"({"status":"success","balance":1,"ticket":99,"ref_code":"Z","lid":"L1","api_key":"k"})")));
  Build();
  // The request must have reached the server before the object is destroyed; otherwise no reply
  // would be pending and the test would prove nothing.
  PumpUntil([&] { return server.RequestsTo(kUserData).size() == 1; });
  engine->Destroy(&data->gameObject());
  Step();
  server.Release();
  Settle();
  // Had the late reply been applied, this would be 99.
  EXPECT_EQ(prefs().GetInt("ticket"), 7);
}

class ConnectivityTest : public AppFixture {
 protected:
  ConnectivityTest() { UseBackend(server.base()); }
  // The scene is registered by name rather than built directly, so that the retry button can load
  // it again.
  void Build() {
    engine->RegisterScene("Probe", [this](Engine& e) {
      auto* canvas = e.CreateObject("Canvas");
      auto* panel = e.CreateObject("NoInternetPanel", canvas);
      auto* retry = e.CreateObject("Retry", panel)->AddComponent<Button>();
      auto* checker = e.CreateObject("Checker", canvas)->AddComponent<InternetChecker>();
      checker->noInternetPanel = panel;
      checker->retryButton = retry;
      // Counted inside the scene function, so a reload started by the app is counted as well as
      // one started by Build.
      ++builds;
    });
    engine->LoadScene("Probe");
    engine->FlushSceneLoad();
    Step();
  }
  ScriptServer server;
  int builds = 0;
};

// The answer needs both a reachable network and an available interface, and an unknown value
// (nullopt) for either counts as offline. SetOnline between the steps restores the device, so one
// condition is varied at a time. The final check shows that the device alone decides, without any
// request.
TEST_F(ConnectivityTest, HasInternetFollowsThePlatform) {
  EXPECT_TRUE(InternetChecker::HasInternet());
  device->SetOffline();
  EXPECT_FALSE(InternetChecker::HasInternet());
  device->SetOnline();
  device->SetReachability(std::nullopt);
  EXPECT_FALSE(InternetChecker::HasInternet());
  // Reachable, but the interface test says none or fails.
  device->SetOnline();
  device->SetNetworkInterfaceAvailable(false);
  EXPECT_FALSE(InternetChecker::HasInternet());
  device->SetNetworkInterfaceAvailable(std::nullopt);
  EXPECT_FALSE(InternetChecker::HasInternet());
  device->SetOnline();
  device->SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_TRUE(InternetChecker::HasInternet());
  EXPECT_TRUE(server.Requests().empty());
}

// An empty body is fine, since the status decides: 200 and 399 keep the panel hidden, while 404
// and 500 show it.
TEST_F(ConnectivityTest, ProbeOutcomes) {
  struct Case {
    ScriptReply reply;
    bool panel;
  };
  const Case cases[] = {{Reply::Text(""), false}, {Reply::Text("", 399), false}, {Reply::Text("", 404), true}, {Reply::Text("", 500), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.status);
    server.ClearRoutes();
    server.ClearRequests();
    server.On("HEAD", "/probe", c.reply);
    Build();
    Settle();
    EXPECT_EQ(Shown("Canvas/NoInternetPanel"), c.panel);
    // Requests are cleared for each case, so entry 0 belongs to this scene's probe.
    EXPECT_EQ(server.RequestsTo("/probe").at(0).method, "HEAD");
  }
}

TEST_F(ConnectivityTest, UnansweredProbeShowsPanelAfterFiveSeconds) {
  server.On("HEAD", "/probe", Reply::Held());
  Build();
  // Time is advanced only once the probe is waiting at the server. The panel is still hidden at
  // 4.9 seconds and shown after 5.1.
  PumpUntil([&] { return server.RequestsTo("/probe").size() == 1; });
  Advance(4.9);
  EXPECT_FALSE(Shown("Canvas/NoInternetPanel"));
  Advance(0.2);
  Settle();
  EXPECT_TRUE(Shown("Canvas/NoInternetPanel"));
  server.Release();
}

// Pressing retry probes again: a 503 logs and leaves the scene alone, so builds stays 1, while a
// good answer loads the scene anew.
TEST_F(ConnectivityTest, RetryLogsWhileOfflineAndReloadsOnceOnline) {
  server.On("HEAD", "/probe", Reply::Text("", 503));
  Build();
  Settle();
  ASSERT_TRUE(Shown("Canvas/NoInternetPanel"));
  EXPECT_TRUE(Press("Canvas/NoInternetPanel/Retry"));
  Settle();
  EXPECT_TRUE(Logged(LogLevel::Info, "İnternet hala yok."));
  EXPECT_TRUE(Shown("Canvas/NoInternetPanel"));
  EXPECT_EQ(builds, 1);

  server.ClearRoutes();
    server.ClearRequests();
  server.On("HEAD", "/probe", Reply::Text(""));
  EXPECT_TRUE(Press("Canvas/NoInternetPanel/Retry"));
  Settle();
  Step();
  EXPECT_EQ(builds, 2);  // the scene was loaded again
  // The reloaded scene runs its own probe, which has to finish before the panel is checked.
  Settle();
  EXPECT_FALSE(Shown("Canvas/NoInternetPanel"));
}

}  // namespace
}  // namespace kestrova::testing
