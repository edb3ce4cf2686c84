/*
 * Runs MissionReporter's report task against a scripted HTTP server and checks what is sent and
 * what is logged. The fixture builds one reporter and one separate caller, and each report runs as
 * a coroutine on the caller, so the caller's life bounds the task. A test first stores the session
 * in the prefs and sets a route, then reports and lets the engine settle, and only then reads the
 * requests and the log. The last fixture skips the ready-made objects, so that scenes alone create
 * reporters.
 */
#include <gtest/gtest.h>

#include <set>

#include "Scripts/session/MissionReporter.h"
#include "tests/support/app_fixture.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

constexpr const char* kProgress = "/kestrova/update_progress.php";

// Any component of a screen that reports: the report task runs on it.
class Caller : public Component {};

class MissionReporterTest : public AppFixture {
 protected:
  // Members are constructed before this body runs, so the server can already give its address.
  MissionReporterTest() { UseBackend(server.base()); }
  void SetUp() override {
    // SetUp runs after the whole constructor chain, so a value set by a derived constructor is in
    // place here.
    if (!scenesOnly) {
      engine->Build([&] {
        reporter = engine->CreateObject("Reporter")->AddComponent<MissionReporter>();
        caller = engine->CreateObject("Screen")->AddComponent<Caller>();
      });
      Step();
    }
  }
  void SignIn(const std::string& email, const std::string& lid) {
    prefs().SetString("email", email);
    prefs().SetString("lid", lid);
  }
  // Goes through the static Instance rather than the reporter field, and needs a live caller to
  // own the coroutine.
  void Report(const std::string& type, const std::string& subType, int amount) {
    caller->StartCoroutine(MissionReporter::Instance->ReportAction(type, subType, amount));
  }

  // When true, reporter and caller stay null, so Report() must not be used.
  bool scenesOnly = false;
  ScriptServer server;
  MissionReporter* reporter = nullptr;
  Caller* caller = nullptr;
};

TEST_F(MissionReporterTest, PostsTheEventAsAFormAndLogsTheMission) {
  // The plus sign matters: left unescaped in a form body it would decode to a space, and the
  // address below would not match.
  SignIn("ann+1@example.com", "L1");
  server.On("POST", kProgress,
            Reply::Json(R"({"mission_id":4,"type":"raffle","title":"Join a Raffle","progress":1,"target":1,"status":"completed"})"));
  ASSERT_EQ(MissionReporter::Instance.get(), reporter);
  Report("raffle", "", 1);
  ASSERT_TRUE(Settle());

  auto sent = server.RequestsTo(kProgress);
  ASSERT_EQ(sent.size(), 1u);
  // An empty sub type is sent as an empty field rather than left out, and the amount goes as
  // decimal text.
  EXPECT_EQ(sent[0].form, (NameValues{{"lid", "L1"}, {"email", "ann+1@example.com"}, {"type", "raffle"},
                                      {"sub_type", ""}, {"amount", "1"}}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  EXPECT_TRUE(Logged(LogLevel::Info, "Mission Join a Raffle: 1/1 (completed)"));
}

TEST_F(MissionReporterTest, AMissingHalfOfTheSessionSendsNothing) {
  struct Case {
    const char* email;
    const char* lid;
  } cases[] = {{"ann@example.com", ""}, {"", "L1"}, {"", ""}};
  // The route exists so that a request sent by mistake would be answered like a normal one and
  // still be counted below.
  server.On("POST", kProgress, Reply::Json(R"({"status":"completed"})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email) + "|" + c.lid);
    ClearLogs();
    SignIn(c.email, c.lid);
    Report("watch_ad", "", 1);
    Settle();
    EXPECT_TRUE(Logged(LogLevel::Warning, "MissionReporter: email/lid boş, progress gönderilmedi."));
  }
  // Checked once after the loop: ClearLogs() clears only the log, so a request from any of the
  // three cases would show here.
  EXPECT_EQ(server.RequestCount(), 0u);
}

// Missing or mistyped members fall back to empty text or 0 instead of failing: a title of 7, a
// progress of "3", a target of 1e40 (far beyond an int) and a null status give "Mission : 0/0 ()".
TEST_F(MissionReporterTest, RepliesAreOnlyLogged) {
  struct Case {
    const char* what;
    Reply reply;
    LogLevel level;
    std::string line;  // exact, or a prefix when it ends in ": "
  } cases[] = {
      {"members missing", Reply::Json(R"({"title":"Ads","status":"in_progress"})"), LogLevel::Info,
       "Mission Ads: 0/0 (in_progress)"},
      {"no mission", Reply::Json(R"({"status":"no_mission"})"), LogLevel::Info, "Mission : 0/0 (no_mission)"},
      {"wrong types", Reply::Json(R"({"title":7,"progress":"3","target":1e40,"status":null})"), LogLevel::Info,
       "Mission : 0/0 ()"},
      {"server error", Reply::Text("oops", 500), LogLevel::Error, "MissionReporter Error: "},
  };
  SignIn("ann@example.com", "L1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogs();
    // Without old routes, each case can only be answered by its own reply.
    server.ClearRoutes();
    server.On("POST", kProgress, c.reply);
    Report("minigame", "Coin", 0);
    ASSERT_TRUE(Settle());
    bool found = false;
    for (const auto& l : logs())
      if (l.level == c.level && (l.text == c.line || (c.line.ends_with(": ") && l.text.starts_with(c.line))))
        found = true;
    EXPECT_TRUE(found) << c.line;
  }
}

// The array, the string and null are valid JSON but not objects; the HTML, the empty body and the
// cut-off object do not parse at all.
TEST_F(MissionReporterTest, ABodyThatIsNoJsonObjectEndsTheTaskQuietly) {
  SignIn("ann@example.com", "L1");
  for (const char* body : {"<html><body>502</body></html>", "", "[1,2]", "\"done\"", "null", "{\"title\":"}) {
    SCOPED_TRACE(body);
    ClearLogs();
    server.ClearRoutes();
    server.On("POST", kProgress, Reply::Text(body));
    Report("raffle", "", 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(LoggedContaining("Mission "));
    EXPECT_FALSE(LoggedContaining("MissionReporter Error"));
  }
  // One request per body proves that the reports went out, so the missing log lines do not come
  // from an early exit.
  EXPECT_EQ(server.RequestsTo(kProgress).size(), 6u);
}

TEST_F(MissionReporterTest, TheMiniGameRunSendsThreeEventsAmountsZeroIncluded) {
  SignIn("ann@example.com", "L1");
  server.On("POST", kProgress, Reply::Json(R"({"status":"in_progress"})"));
  Report("minigame", "Play Minigame", 1);
  Report("minigame", "Coin", 0);
  Report("minigame", "Gem", 0);
  ASSERT_TRUE(Settle());
  auto sent = server.RequestsTo(kProgress);
  ASSERT_EQ(sent.size(), 3u);
  // The three tasks run side by side, so the events are compared without regard to arrival order,
  // while a duplicate would still count.
  std::multiset<std::pair<std::string, std::string>> events;
  for (const auto& r : sent) events.insert({r.Field("sub_type"), r.Field("amount")});
  EXPECT_EQ(events, (std::multiset<std::pair<std::string, std::string>>{{"Play Minigame", "1"}, {"Coin", "0"}, {"Gem", "0"}}));
}

TEST_F(MissionReporterTest, AReplyAfterTheCallerWentAwayIsNotLogged) {
  SignIn("ann@example.com", "L1");
  server.On("POST", kProgress, Reply::Held(Reply::Json(R"({"title":"Ads","status":"in_progress"})")));
  Report("watch_ad", "", 1);
  // Waits until the server holds the request; destroying the caller earlier could stop the task
  // before it sends anything.
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  engine->Destroy(&caller->gameObject());
  Step();
  server.Release();
  Settle();
  EXPECT_FALSE(LoggedContaining("Mission Ads"));
}

class ReporterScenesTest : public MissionReporterTest {
 protected:
  ReporterScenesTest() { scenesOnly = true; }
};

TEST_F(ReporterScenesTest, TheFirstReporterStaysAcrossScenesAndLaterOnesRemoveThemselves) {
  engine->RegisterScene("A", [](Engine& e) { e.CreateObject("Reporter")->AddComponent<MissionReporter>(); });
  engine->RegisterScene("B", [](Engine& e) { e.CreateObject("Screen")->AddComponent<Caller>(); });
  engine->LoadScene("A");
  engine->FlushSceneLoad();
  MissionReporter* first = MissionReporter::Instance.get();
  ASSERT_NE(first, nullptr);
  // "B" has no reporter, so the first one must outlive its scene; each "A" then builds another one
  // that has to go.
  for (const char* scene : {"B", "A", "A"}) {
    SCOPED_TRACE(scene);
    engine->LoadScene(scene);
    Step();
    Step();
    EXPECT_EQ(MissionReporter::Instance.get(), first);
    EXPECT_EQ(engine->FindObjectsOfType<MissionReporter>().size(), 1u);
  }
}

}  // namespace
}  // namespace kestrova::testing
