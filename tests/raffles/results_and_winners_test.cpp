// My raffles (order and result texts) and the two winner lists (cards, rows, dates, repeated
// enables of the panel).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

GameObject* FourTexts(Engine& e, GameObject* parent, std::initializer_list<const char*> names) {
  GameObject* row = Node(e, parent, "Row", {});
  for (const char* n : names) Label(e, row, n, "", {});
  return row;
}

class ResultsTest : public AppFixture {
 protected:
  ResultsTest() { UseBackend(server.base()); }

  GameObject* Content() {
    if (!content_) content_ = Node(*engine, nullptr, "Content", {});
    return content_.get();
  }
  // The rows' texts, "a|b|c|d" per row, in order.
  std::vector<std::string> Rows(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (GameObject* row : Content()->children()) {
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
      m->raffleItemPrefab = [](Engine& e, GameObject* p) {
        return FourTexts(e, p, {"RaffleTxt", "TimeTxt", "EntriesTxt", "ResultTxt"});
      };
      m->contentParent = Content();
      state_ = Label(*engine, nullptr, "ListStateText", "", {});
      m->listStateText = state_.get();
    });
    Step(0);
  }
  // What the list area says over the rows; empty when the line is hidden.
  std::string ListState() {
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
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "lid"}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
}

TEST_F(ResultsTest, MyRafflesFailuresLeaveTheListEmptyAndSaySo) {
  const std::string error = MyRafflesScript::kErrorText;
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
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step(0);
    server.Reset();
    ClearLogs();
    prefs().SetString("email", c.email);
    prefs().SetString("lid", "lid-7");
    if (c.reply) server.On("POST", kUserRaffles, *c.reply);
    BuildMyRaffles();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.RequestsTo(kUserRaffles).size(), c.reply ? 1u : 0u);
    EXPECT_TRUE(Rows({"RaffleTxt"}).empty());
    if (*c.log) { EXPECT_TRUE(Logged(c.level, c.log)); }
    EXPECT_EQ(ListState(), c.state);
  }
}

TEST(ResultTextTest, ResultsAreFoldedByInvariantRules) {
  Platform().culture = Culture::Find("tr-TR");
  const std::pair<const char*, const char*> cases[] = {
      {"won", "You Win!"}, {"WON", "You Win!"}, {"lose", "You Lose"}, {"LOSE", "You Lose"},
      {"processing", "Processing..."}, {"PROCESSING", "Processing..."}, {"pending", "pending"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(MyRafflesScript::GetResultText(in), out) << in;
  Platform().culture = nullptr;
}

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
  engine->Build([&] {
    auto* m = Node(*engine, nullptr, "Latest", {})->AddComponent<WinnerListManager>();
    m->winnerCardPrefab = [](Engine& e, GameObject* p) {
      return FourTexts(e, p, {"RaffleTxt", "EmailTxt", "PrizeTxt", "TimeTxt"});
    };
    m->contentParent = Content();
  });
  Step(0);
  ASSERT_TRUE(Settle());
  Platform().culture = nullptr;
  EXPECT_EQ(Rows({"RaffleTxt", "EmailTxt", "PrizeTxt", "TimeTxt"}),
            (std::vector<std::string>{"Daily|ay***@example.com|10 USDT|2025-03-05",
                                      "Weekly|b***@example.com|2,5 TICKET|not a date",
                                      "Zoned|c***@x.y|1234568 USDT|2025-03-06"}));
  EXPECT_EQ(server.RequestsTo(kLatest)[0].Header("X-Auth-Key"), settings.app_key);
}

TEST_F(ResultsTest, LatestWinnersFailuresAddNoCard) {
  const std::pair<Reply, const char*> cases[] = {
      {Reply::Json(R"({"status":"fail","winners":[{"raffle_name":"x"}]})"), "Server error."},
      {Reply::Text("<html/>"), "Server error."},
      {Reply::Json("{}", 401), "Winners API error: HTTP/1.1 401 Unauthorized"},
  };
  for (const auto& [reply, log] : cases) {
    SCOPED_TRACE(log);
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step(0);
    server.Reset();
    ClearLogs();
    server.On("GET", kLatest, reply);
    engine->Build([&] {
      auto* m = Node(*engine, nullptr, "Latest", {})->AddComponent<WinnerListManager>();
      m->winnerCardPrefab = [](Engine& e, GameObject* p) { return FourTexts(e, p, {"RaffleTxt"}); };
      m->contentParent = Content();
    });
    Step(0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Rows({"RaffleTxt"}).empty());
    EXPECT_TRUE(Logged(LogLevel::Error, log));
  }
}

class WinnersPanelTest : public ResultsTest {
 protected:
  GameObject* BuildPanel() {
    GameObject* panel = nullptr;
    engine->Build([&] {
      panel = Node(*engine, nullptr, "Panel", {});
      panel->SetActive(false);
      auto* m = panel->AddComponent<WinnersPanelManager>();
      m->contentParent = Content();
      m->winnerItemPrefab = [](Engine& e, GameObject* p) {
        GameObject* row = FourTexts(e, p, {"EmailTxt", "PrizeTxt", "DateTxt"});
        auto* item = row->AddComponent<WinnerItem>();
        item->maskedEmailText = row->FindChild("EmailTxt")->GetComponent<Text>();
        item->prizeText = row->FindChild("PrizeTxt")->GetComponent<Text>();
        item->dateText = row->FindChild("DateTxt")->GetComponent<Text>();
        return row;
      };
    });
    Step(0);
    return panel;
  }
  void Enable(GameObject* panel) {
    panel->SetActive(false);
    panel->SetActive(true);
    ASSERT_TRUE(Settle());
    Step(0);  // rows of the last reply replace the earlier ones at the frame's end
  }
};

TEST_F(WinnersPanelTest, EachEnablingReplacesTheRows) {
  const std::string two =
      R"({"winners":[{"masked_email":"ay***@example.com","prize":"12.5","won_at":"2025-03-05 14:30:00"},)"
      R"({"masked_email":"b***@example.com","prize":7,"won_at":"someday"}]})";
  server.On("GET", kPanel, Reply::Json(two));
  GameObject* panel = BuildPanel();
  EXPECT_EQ(server.RequestsTo(kPanel).size(), 0u);  // nothing until it is shown
  for (int i = 0; i < 3; ++i) Enable(panel);
  EXPECT_EQ(server.RequestsTo(kPanel).size(), 3u);
  EXPECT_EQ(Rows({"EmailTxt", "PrizeTxt", "DateTxt"}),
            (std::vector<std::string>{"ay***@example.com|12.5 USDT|03-05-25", "b***@example.com|7 USDT|someday"}));
  EXPECT_FALSE(server.RequestsTo(kPanel)[0].HasHeader("X-Auth-Key"));

  // A failed fetch keeps the rows; a reply without winners clears them.
  server.Reset();
  server.On("GET", kPanel, Reply::Json("{}", 500));
  Enable(panel);
  EXPECT_EQ(Rows({"EmailTxt"}).size(), 2u);
  EXPECT_TRUE(LoggedContaining("API Error: HTTP/1.1 500"));
  server.Reset();
  server.On("GET", kPanel, Reply::Json(R"({"status":"success"})"));
  Enable(panel);
  EXPECT_TRUE(Rows({"EmailTxt"}).empty());
}

}  // namespace
}  // namespace kestrova::testing
