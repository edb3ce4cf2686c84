// My raffles (order and result texts) and the two winner lists (cards, rows, dates, repeated
// enables of the panel).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <tuple>

#include "Scripts/raffles/MyRafflesScript.h"
#include "Scripts/raffles/WinnerListManager.h"
#include "Scripts/raffles/WinnersPanelManager.h"
#include "platform/culture.h"
#include "scenes/SceneKit.h"
#include "tests/support/app_fixture.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

using nlohmann::json;
using namespace scenekit;

constexpr const char* kUserRaffles = "/kestrova/get_user_raffles.php";
constexpr const char* kLatest = "/kestrova/get_latest_winners.php";
constexpr const char* kPanel = "/kestrova/get_raffle_winners.php";

// Makes one Text child per name, however many are passed; the winners panel passes three. The
// names matter, since Rows finds the texts by them.
GameObject* FourTexts(Engine& e, GameObject* parent, std::initializer_list<const char*> names) {
  GameObject* row = Node(e, parent, "Row", {});
  for (const char* n : names) Label(e, row, n, "", {});
  return row;
}

// Builds one list component at a time without its scene, using rows and a status line made here.
// Replies and preferences have to be set before a Build call, because each one ends with a step
// that starts the component.
class ResultsTest : public AppFixture {
 protected:
  ResultsTest() { UseBackend(server.base()); }

  GameObject* Content() {
    // Created on first use and shared by the builders and Rows. ClearScene destroys the object
    // without resetting content_, so this relies on the Ref testing false once its object is gone;
    // the next call then makes a new one.
    if (!content_) content_ = Node(*engine, nullptr, "Content", {});
    return content_.get();
  }
  // The rows' texts, "a|b|c|d" per row, in order.
  std::vector<std::string> Rows(std::initializer_list<const char*> names) {
    // Each requested name must exist in every live row, since the child and its Text are used
    // without a null check. The separator goes in once the line has text, so "Gold" and "2" read
    // "Gold|2".
    std::vector<std::string> out;
    for (GameObject* row : Content()->children()) {
      // Rows that were replaced may still be listed among the children, so only live ones count.
      if (!row->alive()) continue;
      std::string line;
      for (const char* n : names) {
        if (!line.empty()) line += "|";
        line += row->FindChild(n)->GetComponent<Text>()->text;
      }
      out.push_back(line);
    }
    return out;
  }
  void BuildMyRaffles() {
    engine->Build([&] {
      auto* m = Node(*engine, nullptr, "Mine", {})->AddComponent<MyRafflesScript>();
      // The prefab is a function that builds a new row under the given parent on each call,
      // standing in for a scene asset.
      m->raffleItemPrefab = [](Engine& e, GameObject* p) {
        return FourTexts(e, p, {"RaffleTxt", "TimeTxt", "EntriesTxt", "ResultTxt"});
      };
      m->contentParent = Content();
      // The Ref is kept so that ListState can read the line later; each build points it at its own
      // new label.
      state_ = Label(*engine, nullptr, "ListStateText", "", {});
      m->listStateText = state_.get();
    });
    // Runs the component's start with no time passing. The request is under way after this, and
    // Settle waits for the reply.
    Step(0);
  }
  GameObject* BuildLatest() {
    // Filled in by the callback through its reference capture and then returned, so that a test
    // can hide and show the object.
    GameObject* node = nullptr;
    engine->Build([&] {
      node = Node(*engine, nullptr, "Latest", {});
      auto* m = node->AddComponent<WinnerListManager>();
      m->winnerCardPrefab = [](Engine& e, GameObject* p) {
        return FourTexts(e, p, {"RaffleTxt", "EmailTxt", "PrizeTxt", "TimeTxt"});
      };
      m->contentParent = Content();
      state_ = Label(*engine, nullptr, "ListStateText", "", {});
      m->listStateText = state_.get();
    });
    Step(0);
    return node;
  }
  // The winners panel, hidden until enabled.
  GameObject* BuildPanel() {
    GameObject* panel = nullptr;
    engine->Build([&] {
      panel = Node(*engine, nullptr, "Panel", {});
      // Hidden before the component is added, so that adding it does not count as an enabling and
      // sends no request.
      panel->SetActive(false);
      auto* m = panel->AddComponent<WinnersPanelManager>();
      m->contentParent = Content();
      m->winnerItemPrefab = [](Engine& e, GameObject* p) {
        // WinnerItem reaches its texts through pointers, not names, so they are wired here by
        // hand. The names are still needed by Rows.
        GameObject* row = FourTexts(e, p, {"EmailTxt", "PrizeTxt", "DateTxt"});
        auto* item = row->AddComponent<WinnerItem>();
        item->maskedEmailText = row->FindChild("EmailTxt")->GetComponent<Text>();
        item->prizeText = row->FindChild("PrizeTxt")->GetComponent<Text>();
        item->dateText = row->FindChild("DateTxt")->GetComponent<Text>();
        return row;
      };
      state_ = Label(*engine, nullptr, "ListStateText", "", {});
      m->listStateText = state_.get();
    });
    Step(0);
    return panel;
  }
  // Lets one test run several cases from a fresh start. The objects go first and the step lets
  // their destruction take effect; only then are the scripted replies, counted requests and logs
  // dropped, so nothing logged during teardown is taken for the next case's output. Preferences
  // are not touched, so a case that depends on them sets them itself.
  void ClearScene() {
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step(0);
    server.Reset();
    ClearLogs();
  }
  // What the list area says over the rows; empty when the line is hidden.
  std::string ListState() {
    // Checks the whole hierarchy, so text left in a hidden line reads as "". The same goes when no
    // label has been built yet or the last one was destroyed.
    if (!state_ || !state_->gameObject().activeInHierarchy()) return "";
    return state_->text;
  }
  static json Entry(const char* title, const char* date, int count, const char* result) {
    return {{"raffle_title", title}, {"raffle_date", date}, {"entry_count", count}, {"result", result}};
  }

  ScriptServer server;
  Ref<GameObject> content_;
  Ref<Text> state_;
};

// Only the exact lower-case "processing" moves to the front, and date order holds within each
// group: Pending B of 3 January precedes Pending A of the 2nd, although both are older than Big
// win of the 5th. "PROCESSING" and "Processing" get the same display text but sort by date with
// the others.
TEST_F(ResultsTest, MyRafflesPutsTheProcessingOnesFirstThenNewestFirst) {
  prefs().SetString("email", "ayla@example.com");
  prefs().SetString("lid", "lid-7");
  // A Turkish phone: invariant casing still reads "PROCESSING" and "WON".
  Platform().culture = Culture::Find("tr-TR");
  json raffles = json::array({
      Entry("Old loss", "2027-01-01 00:00:00", 1, "lose"),
      Entry("Pending A", "2027-01-02 00:00:00", 2, "processing"),
      Entry("Big win", "2027-01-05 00:00:00", 3, "WON"),
      Entry("Shouted", "2027-01-04 00:00:00", 4, "PROCESSING"),
      Entry("Pending B", "2027-01-03 00:00:00", 0, "processing"),
      Entry("Other", "2027-01-05 00:00:00", 5, "pending review"),
      Entry("Capital", "2027-01-04 00:00:00", 6, "Processing"),
  });
  server.On("POST", kUserRaffles, Reply::Json(json{{"status", "success"}, {"raffles", raffles}}.dump()));
  BuildMyRaffles();
  ASSERT_TRUE(Settle());
  // The rows already hold their final texts, so putting the culture back does not alter them. It
  // is shared platform state and would otherwise carry over into later tests.
  Platform().culture = nullptr;
  EXPECT_EQ(Rows({"RaffleTxt", "TimeTxt", "EntriesTxt", "ResultTxt"}),
            (std::vector<std::string>{
                "Pending B|2027-01-03 00:00:00|0|Processing...",
                "Pending A|2027-01-02 00:00:00|2|Processing...",
                // Same date: the server's order stays. Other letter cases sort with the rest.
                "Big win|2027-01-05 00:00:00|3|You Win!",
                "Other|2027-01-05 00:00:00|5|pending review",
                "Shouted|2027-01-04 00:00:00|4|Processing...",
                "Capital|2027-01-04 00:00:00|6|Processing...",
                "Old loss|2027-01-01 00:00:00|1|You Lose",
            }));
  EXPECT_EQ(ListState(), "") << "rows need no empty or error line";
  auto sent = server.RequestsTo(kUserRaffles);
  // Fatal on purpose: the lines below index sent[0], which must not be read from an empty vector.
  ASSERT_EQ(sent.size(), 1u);
  // The list is compared whole, so an extra field or another order in the form fails the test too.
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "lid"}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
}

// The refused case carries a raffle in its body, which shows that the status decides and not the
// presence of rows. The successful empty list is the one case that ends with the empty text
// instead of the error text.
TEST_F(ResultsTest, MyRafflesFailuresLeaveTheListEmptyAndSaySo) {
  const std::string error = MyRafflesScript::kErrorText;
  // An empty log string means that no log line is checked for that case, so its level has no
  // effect.
  struct Case {
    const char* what;
    const char* email;
    std::optional<Reply> reply;  // nullopt: nothing may be sent
    LogLevel level;
    const char* log;
    std::string state;
  } cases[] = {
      {"no e-mail", "", std::nullopt, LogLevel::Warning, "Email veya LID eksik.", error},
      {"transfer failed", "a@b.c", Reply::Json("{}", 403), LogLevel::Error, "API error: HTTP/1.1 403 Forbidden", error},
      {"server down", "a@b.c", Reply::Dropped(), LogLevel::Error, "", error},
      {"refused", "a@b.c", Reply::Json(R"({"status":"error","raffles":[{"raffle_title":"x"}]})"), LogLevel::Error,
       "Server error: error", error},
      {"not JSON", "a@b.c", Reply::Text("<html/>"), LogLevel::Error, "Server error: ", error},
      {"empty list", "a@b.c", Reply::Json(R"({"status":"success","raffles":[]})"), LogLevel::Info, "",
       MyRafflesScript::kEmptyText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows, requests and logs are all checked per case, so leftovers from the previous one would
    // spoil the counts.
    ClearScene();
    prefs().SetString("email", c.email);
    prefs().SetString("lid", "lid-7");
    if (c.reply) server.On("POST", kUserRaffles, *c.reply);
    BuildMyRaffles();
    ASSERT_TRUE(Settle());
    // Without an e-mail the component must stop before sending; in the other cases it asks exactly
    // once, with no retry after a failure.
    EXPECT_EQ(server.RequestsTo(kUserRaffles).size(), c.reply ? 1u : 0u);
    EXPECT_TRUE(Rows({"RaffleTxt"}).empty());
    if (*c.log) { EXPECT_TRUE(Logged(c.level, c.log)); }
    EXPECT_EQ(ListState(), c.state);
  }
}

// GetResultText is static, so this runs without an engine or a server. In Turkish casing "I"
// lowers to a dotless "ı", and "PROCESSING" would then miss "processing"; the invariant rules
// avoid that. A text that is not a known result comes back as it was, including "pending" and the
// empty string.
TEST(ResultTextTest, ResultsAreFoldedByInvariantRules) {
  Platform().culture = Culture::Find("tr-TR");
  const std::pair<const char*, const char*> cases[] = {
      {"won", "You Win!"}, {"WON", "You Win!"}, {"lose", "You Lose"}, {"LOSE", "You Lose"},
      {"processing", "Processing..."}, {"PROCESSING", "Processing..."}, {"pending", "pending"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(MyRafflesScript::GetResultText(in), out) << in;
  Platform().culture = nullptr;
}

// The German culture affects the amount but not the date: 2.5 reads "2,5", while the day stays in
// year-month-day form. 1234567.8 reads "1234568", keeping seven significant digits and no group
// separators. The zoned time, 23:30 at -02:00, is 01:30 UTC on the next day, hence 2025-03-06. A
// date that cannot be parsed is shown as received.
TEST_F(ResultsTest, LatestWinnersShowOneCardPerWinnerWithItsDay) {
  Platform().culture = Culture::Find("de-DE");
  json winners = json::array({
      {{"raffle_name", "Daily"}, {"email", "ay***@example.com"}, {"prize_amount", 10}, {"prize_type", "usdt"},
       {"won_at", "2025-03-05 14:30:00"}},
      {{"raffle_name", "Weekly"}, {"email", "b***@example.com"}, {"prize_amount", 2.5}, {"prize_type", "ticket"},
       {"won_at", "not a date"}},
      {{"raffle_name", "Zoned"}, {"email", "c***@x.y"}, {"prize_amount", 1234567.8}, {"prize_type", "usdt"},
       {"won_at", "2025-03-05T23:30:00-02:00"}},
  });
  server.On("GET", kLatest, Reply::Json(json{{"status", "success"}, {"winners", winners}}.dump()));
  BuildLatest();
  ASSERT_TRUE(Settle());
  Platform().culture = nullptr;
  EXPECT_EQ(Rows({"RaffleTxt", "EmailTxt", "PrizeTxt", "TimeTxt"}),
            (std::vector<std::string>{"Daily|ay***@example.com|10 USDT|2025-03-05",
                                      "Weekly|b***@example.com|2,5 TICKET|not a date",
                                      "Zoned|c***@x.y|1234568 USDT|2025-03-06"}));
  EXPECT_EQ(ListState(), "");
  EXPECT_EQ(server.RequestsTo(kLatest)[0].Header("X-Auth-Key"), settings.app_key);
}

// A list that could not be loaded says so; only a list that loaded without winners says that
// there are none.
TEST_F(ResultsTest, LatestWinnersFailuresAddNoCardAndSaySo) {
  const std::string failed = kListLoadFailedText;
  const std::tuple<Reply, const char*, std::string> cases[] = {
      {Reply::Json(R"({"status":"fail","winners":[{"raffle_name":"x"}]})"), "Server error.", failed},
      {Reply::Text("<html/>"), "Server error.", failed},
      {Reply::Json("{}", 401), "Winners API error: HTTP/1.1 401 Unauthorized", failed},
      {Reply::Dropped(), "Winners API error: ", failed},
      {Reply::Json(R"({"status":"success","winners":[]})"), "", kNoWinnersText},
  };
  // The log text is part of the trace because four of the cases share the same state text.
  for (const auto& [reply, log, state] : cases) {
    SCOPED_TRACE(state + " " + log);
    ClearScene();
    server.On("GET", kLatest, reply);
    BuildLatest();
    // The build has stepped the engine once but Settle has not run yet, so this looks at the list
    // while its request is pending.
    EXPECT_EQ(ListState(), "") << "nothing is said while it loads";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Rows({"RaffleTxt"}).empty());
    // An empty expected text skips the log check, as in the successful but empty list.
    if (*log) { EXPECT_TRUE(LoggedContaining(log)); }
    EXPECT_EQ(ListState(), state);
  }
}

// Each list hidden while its request is on the way: the reply is dropped with the stopped task,
// and shown again the list asks again and shows its rows.
TEST_F(ResultsTest, AListHiddenWhileItLoadsLoadsWhenShownAgain) {
  prefs().SetString("email", "ayla@example.com");
  prefs().SetString("lid", "lid-7");
  const json mine = {{"status", "success"}, {"raffles", json::array({Entry("Gold", "2027-01-01", 2, "won")})}};
  const json latest = {{"status", "success"},
                       {"winners", json::array({{{"raffle_name", "Gold"}, {"email", "a***@x.y"}, {"prize_amount", 5},
                                                 {"prize_type", "usdt"}, {"won_at", "2027-01-01 10:00:00"}}})}};
  const json panel = {{"winners", json::array({{{"masked_email", "a***@x.y"}, {"prize", "5"}, {"won_at", "x"}}})}};
  // One table drives all three lists through the same steps. They differ in method, path, reply
  // and the text that identifies their single row.
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    std::string reply;
    std::function<GameObject*()> build;  // the object that is hidden, shown
    const char* row;
  } cases[] = {
      {"my raffles", "POST", kUserRaffles, mine.dump(), [&] {
         BuildMyRaffles();
         return Object("Mine");
       }, "Gold"},
      {"latest winners", "GET", kLatest, latest.dump(), [&] { return BuildLatest(); }, "Gold"},
      {"all winners", "GET", kPanel, panel.dump(), [&] {
         // BuildPanel leaves the panel hidden, so it is shown here to send the first request; the
         // other two lists send theirs as soon as they are built.
         GameObject* p = BuildPanel();
         p->SetActive(true);
         return p;
       }, "a***@x.y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    // The replies are used in order: the first request is held at the server, and the one sent
    // after showing the list again gets the second reply at once.
    server.On(c.method, c.path, Reply::Held(Reply::Json(c.reply)));
    server.On(c.method, c.path, Reply::Json(c.reply));
    GameObject* object = c.build();
    // Waits until the server really holds the request, so that the hiding below falls in the
    // middle of a load and not before it was sent.
    ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
    object->SetActive(false);
    // Lets the held reply go out while the object is inactive, which is the moment when a task
    // still running would add rows.
    server.Release();
    ASSERT_TRUE(Settle());
    // Looks at the raw children instead of Rows, so even a row that was added and then destroyed
    // would be noticed if it were still listed.
    EXPECT_TRUE(Content()->children().empty());
    object->SetActive(true);
    ASSERT_TRUE(Settle());
    Step(0);
    // One request from before the hiding and one from after it: the list asks again by itself and
    // does so once.
    EXPECT_EQ(server.RequestsTo(c.path).size(), 2u);
    // The panel's rows have no RaffleTxt child, and Rows needs every name it is given, so the
    // column depends on the list. Wrapping the path in a string compares the text and not the
    // pointers.
    auto rows = Rows({std::string(c.path) == kPanel ? "EmailTxt" : "RaffleTxt"});
    EXPECT_EQ(rows, std::vector<std::string>{c.row});
    EXPECT_EQ(ListState(), "");
  }
}

class WinnersPanelTest : public ResultsTest {
 protected:
  // Switching off first makes the second call a real enabling even when the panel is already
  // shown, so each Enable stands for one opening and one fetch.
  void Enable(GameObject* panel) {
    panel->SetActive(false);
    panel->SetActive(true);
    ASSERT_TRUE(Settle());
    Step(0);  // rows of the last reply replace the earlier ones at the frame's end
  }
};

TEST_F(WinnersPanelTest, EachEnablingReplacesTheRows) {
  // The prize comes once as a string and once as a number, and both must read as an amount
  // followed by USDT. The first date turns into month-day-year, 03-05-25, while "someday" cannot
  // be parsed and stays as it is.
  const std::string two =
      R"({"winners":[{"masked_email":"ay***@example.com","prize":"12.5","won_at":"2025-03-05 14:30:00"},)"
      R"({"masked_email":"b***@example.com","prize":7,"won_at":"someday"}]})";
  server.On("GET", kPanel, Reply::Json(two));
  GameObject* panel = BuildPanel();
  EXPECT_EQ(server.RequestsTo(kPanel).size(), 0u);  // nothing until it is shown
  // Three enablings give three requests but still two rows; if rows were added instead of
  // replaced, there would be six.
  for (int i = 0; i < 3; ++i) Enable(panel);
  EXPECT_EQ(server.RequestsTo(kPanel).size(), 3u);
  EXPECT_EQ(Rows({"EmailTxt", "PrizeTxt", "DateTxt"}),
            (std::vector<std::string>{"ay***@example.com|12.5 USDT|03-05-25", "b***@example.com|7 USDT|someday"}));
  // Unlike the other two lists, this request goes out without the key header.
  EXPECT_FALSE(server.RequestsTo(kPanel)[0].HasHeader("X-Auth-Key"));

  EXPECT_EQ(ListState(), "");

  // A failed fetch keeps the rows, over which nothing is said; a reply without winners clears
  // them and says so; a failed fetch then says that the list could not be loaded.
  server.Reset();
  // The rows from the third enabling are still there, and the checks below depend on that: with
  // rows to show, a failed load is logged but puts no line over them.
  server.On("GET", kPanel, Reply::Json("{}", 500));
  Enable(panel);
  EXPECT_EQ(Rows({"EmailTxt"}).size(), 2u);
  EXPECT_TRUE(LoggedContaining("API Error: HTTP/1.1 500"));
  EXPECT_EQ(ListState(), "");
  server.Reset();
  // A reply with no winners member counts as a successful load of nothing, so it clears the two
  // rows that the failed fetch had kept.
  server.On("GET", kPanel, Reply::Json(R"({"status":"success"})"));
  Enable(panel);
  EXPECT_TRUE(Rows({"EmailTxt"}).empty());
  EXPECT_EQ(ListState(), kNoWinnersText);
  // The list is empty from the step before, so now a failure has to be told. A dropped connection
  // and a body that is not JSON give the same line.
  for (Reply failed : {Reply::Dropped(), Reply::Text("<html>Bad gateway</html>")}) {
    // Takes away the reply scripted for the previous step, so the next request can only get the
    // new one.
    server.Reset();
    server.On("GET", kPanel, failed);
    Enable(panel);
    EXPECT_EQ(ListState(), kListLoadFailedText);
  }
}

// The winners scene with the server down does not claim that nobody has won; with the server up
// and no winners, both lists say so.
TEST_F(ResultsTest, TheWinnersSceneTellsADownServerFromNoWinners) {
  const std::string latest = "Canvas/LatestWinners/ListStateText";
  const std::string panel = "Canvas/WinnersPanel/ListStateText";
  struct Case {
    const char* what;
    std::optional<Reply> latestReply, panelReply;  // nullopt: the connection is dropped
    const char* shown;
  } cases[] = {
      {"server down", std::nullopt, std::nullopt, "Could not load. Please try again later."},
      {"no winners", Reply::Json(R"({"status":"success","winners":[]})"), Reply::Json(R"({"winners":[]})"),
       "No winners yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Reset();
    // A missing reply has to be scripted as a dropped connection; that is what makes the server
    // look down to the app.
    server.On("GET", kLatest, c.latestReply.value_or(Reply::Dropped()));
    server.On("GET", kPanel, c.panelReply.value_or(Reply::Dropped()));
    LoadScene("winnerScene");
    // Loading the scene has started the request but its reply is not handled yet, so the line must
    // still be hidden.
    EXPECT_FALSE(Shown(latest)) << "nothing is said while it loads";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown(latest));
    EXPECT_EQ(TextOf(latest), c.shown);
    // The panel loads when it is enabled, so its request goes out only after this press and needs
    // a Settle of its own.
    ASSERT_TRUE(Press("Canvas/LatestWinners/WinnersPanelButton"));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown(panel));
    EXPECT_EQ(TextOf(panel), c.shown);
  }
}

}  // namespace
}  // namespace kestrova::testing
