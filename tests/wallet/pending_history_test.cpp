// The pending panel and the four-tab history.
#include "Scripts/wallet/PendingTransactionDisplay.h"
#include "Scripts/wallet/TransactionHistoryManager.h"
#include "tests/wallet/wallet_screen.h"

namespace kestrova::testing {
namespace {

const std::string kPanel = "Canvas/PendingPanel/";
const std::string kHistoryPopup = "Canvas/HistoryPopup/";

class PendingTest : public WalletScreenTest {
 protected:
  PendingTransactionDisplay* Display() { return Get<PendingTransactionDisplay>(kPanel + "PendingTransactionDisplay"); }
  std::string Section(const char* section) const {
    const std::string s = kPanel + section + "/";
    if (!Shown(kPanel + section)) return "<hidden>";
    return TextOf(s + "StatusText") + " | " + TextOf(s + "AmountText") + " | " + TextOf(s + "DateText");
  }
};

TEST_F(PendingTest, EachSectionShowsFromItsOwnReply) {
  struct Case {
    const char* what;
    std::string reply;
    const char* deposit;
    const char* withdraw;
  } cases[] = {
      {"both", R"({"deposit":{"amount":"25.5","status":"pending","created_at":"2024-05-01 14:30:00"},
                  "withdraw":{"amount":"7","status":"pending","created_at":"2024-05-02 09:05:00"}})",
       "pending | 25.50 USDT | 2024-05-01 14:30", "pending | 7.00 USDT | 2024-05-02 09:05"},
      {"deposit without amount", R"({"deposit":{"amount":"","status":"pending","created_at":"2024-05-01 14:30:00"}})",
       "pending | - USDT | 2024-05-01 14:30", "<hidden>"},
      {"deposit without date", R"({"deposit":{"amount":"5","status":"pending","created_at":""}})", "<hidden>", "<hidden>"},
      {"withdrawal without amount", R"({"withdraw":{"amount":"","status":"pending","created_at":"2024-05-01 14:30:00"}})",
       "<hidden>", "<hidden>"},
      {"comma amount", R"({"withdraw":{"amount":"1,5","status":"p","created_at":"2024-05-01 14:30:00"}})", "<hidden>",
       "p | 1.50 USDT | 2024-05-01 14:30"},
      {"unreadable date", R"({"deposit":{"amount":"1","status":"p","created_at":"yesterday"}})", "p | 1.00 USDT | yesterday",
       "<hidden>"},
      {"nulls", R"({"deposit":null,"withdraw":null})", "<hidden>", "<hidden>"},
      {"numbers where texts belong", R"({"deposit":{"amount":5,"status":1,"created_at":2}})", "<hidden>", "<hidden>"},
  };
  Open();
  float top = -1;  // where the first shown section sits, from the first case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display()->ShowReply(c.reply);
    Step();
    EXPECT_EQ(Section("DepositSection"), c.deposit);
    EXPECT_EQ(Section("WithdrawSection"), c.withdraw);
    EXPECT_EQ(Shown(kPanel + "EmptyText"), std::string(c.deposit) == "<hidden>" && std::string(c.withdraw) == "<hidden>");
    // The shown sections stack from the top of the panel, one below the other, inside it.
    std::vector<GameObject*> shown;
    for (const char* s : {"DepositSection", "WithdrawSection", "EmptyText"})
      if (Shown(kPanel + s)) shown.push_back(Object(kPanel + s));
    ASSERT_FALSE(shown.empty());
    if (top < 0) top = shown[0]->rect.y;
    EXPECT_EQ(shown[0]->rect.y, top);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i]->rect.y, shown[i - 1]->rect.y + shown[i - 1]->rect.h);
    EXPECT_LE(shown.back()->rect.y + shown.back()->rect.h, Object("Canvas/PendingPanel")->rect.h);
  }
}

TEST_F(PendingTest, AnUnreadableAmountNeverLeavesTwoRepliesMixed) {
  Open();
  Display()->ShowReply(R"({"deposit":{"amount":"1","status":"old","created_at":"2024-01-01 00:00:00"},
                           "withdraw":{"amount":"2","status":"old","created_at":"2024-01-01 00:00:00"}})");
  Display()->ShowReply(R"({"deposit":{"amount":"1,234.50","status":"new","created_at":"2024-05-01 14:30:00"},
                           "withdraw":{"amount":"3","status":"new","created_at":"2024-05-01 14:30:00"}})");
  EXPECT_EQ(Section("DepositSection"), "new | - USDT | 2024-05-01 14:30");
  EXPECT_EQ(Section("WithdrawSection"), "new | 3.00 USDT | 2024-05-01 14:30");
  // Neither a failed transfer nor a reply that is not an object changes the panel.
  Display()->ShowReply("<html>busy</html>");
  EXPECT_EQ(Section("WithdrawSection"), "new | 3.00 USDT | 2024-05-01 14:30");
}

TEST_F(PendingTest, ThePanelAsksEvenWithoutASessionAndSurvivesAFailure) {
  Answer("POST", kPending, Reply::Text("down", 503));
  Open();
  auto asked = server.RequestsTo(kPending);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].form, (NameValues{{"email", ""}, {"lid", ""}}));
  EXPECT_TRUE(Logged(LogLevel::Error, "Error: HTTP/1.1 503 Service Unavailable"));
  EXPECT_EQ(Section("DepositSection"), "<hidden>");
}

TEST_F(PendingTest, APanelNotLoadedYetOrThatCouldNotBeLoadedNeverSaysNothingIsPending) {
  struct Case {
    const char* what;
    Reply reply;
  } cases[] = {
      {"server error", Reply::Text("down", 502)},
      {"dropped", Reply::Dropped()},
      {"an HTML page", Reply::Text("<html>busy</html>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Reset();
    SignIn();
    server.On("POST", kPending, c.reply);
    Open();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown(kPanel + "EmptyText"));
    EXPECT_EQ(TextOf(kPanel + "EmptyText"), PendingTransactionDisplay::kErrorText);
    // The next load that answers puts the scene's line back.
    Display()->ShowReply(R"({"deposit":null,"withdraw":null})");
    Step();
    EXPECT_EQ(TextOf(kPanel + "EmptyText"), "No pending transactions.");
  }
  // No answer yet is not "nothing pending" either.
  server.Reset();
  SignIn();
  server.On("POST", kPending, Reply::Held(Reply::Json(R"({"deposit":null,"withdraw":null})")));
  LoadScene("wallletScene");
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  EXPECT_EQ(TextOf(kPanel + "EmptyText"), "");
  ReleaseHeld();
  EXPECT_EQ(TextOf(kPanel + "EmptyText"), "No pending transactions.");
}

class HistoryTest : public WalletScreenTest {
 protected:
  TransactionHistoryManager* History() {
    return Get<TransactionHistoryManager>(kHistoryPopup + "TransactionHistoryManager");
  }
  void OpenHistory(const std::string& reply) {
    Answer("POST", kHistory, Reply::Json(reply));
    Open();
    ASSERT_TRUE(Press("Canvas/HistoryButton"));
    Step();
    ASSERT_TRUE(Settle());
  }
  // Each row of a tab as its labels joined by " | ".
  std::vector<std::string> Rows(const char* page, std::vector<const char*> labels) const {
    std::vector<std::string> out;
    GameObject* content = Object(kHistoryPopup + page + "/List/Content");
    if (!content) return out;
    for (GameObject* row : content->children()) {
      std::string line;
      for (const char* l : labels) {
        if (!line.empty()) line += " | ";
        GameObject* t = row->FindChild(l);
        line += t ? t->GetComponent<Text>()->text : "<none>";
      }
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(HistoryTest, FillsTheFourTabsInTheirOrder) {
  SignIn();
  OpenHistory(R"J({"deposit_history":[{"amount":"25.50","status":"completed","created_at":"2024-05-01 14:30:00"},
                                      {"amount":"0","status":"pending","created_at":"bad date"}],
                  "withdraw_history":[{"amount":"(5)","wallet_address":"AB12345678","status":"pending","created_at":"2024-12-31 23:59:00"},
                                       {"amount":"1,25.5","wallet_address":"ABCD","status":"rejected","created_at":""}],
                  "ticket_history":[{"type":"rewarded_ad","amount":"+5","description":"Rewarded ad","created_at":"2024-05-01 10:00:00"},
                                     {"type":"raffle_join","description":"Raffle #3","created_at":"2024-05-02 10:00:00"}],
                  "income_history":[{"amount":"1.50","source":"Daily mission","created_at":"2024-05-03 10:00:00"},
                                     {"amount":"abc","source":"referral","created_at":"2024-05-04 10:00:00"}]})J");
  auto asked = server.RequestsTo(kHistory);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].form, (NameValues{{"lid", kLid}, {"email", kEmail}}));
  EXPECT_EQ(Rows("DepositPage", {"AmountText", "StatusText", "DateText"}),
            (std::vector<std::string>{"25.5 USDT | completed | 05-01-24", "- | pending | bad date"}));
  EXPECT_EQ(Rows("WithdrawPage", {"AmountText", "WalletText", "StatusText", "DateText"}),
            (std::vector<std::string>{"-5 USDT | AB....78 | pending | 12-31-24", "125.5 USDT | ABCD | rejected | "}));
  EXPECT_EQ(Rows("TicketPage", {"AmountText", "TypeText", "DescText", "DateText"}),
            (std::vector<std::string>{"+5 Tickets | rewarded_ad | Rewarded ad | 05-01-24",
                                      " Tickets | raffle_join | Raffle #3 | 05-02-24"}));
  EXPECT_EQ(Rows("IncomePage", {"AmountText", "SourceText", "DateText"}),
            (std::vector<std::string>{"1.5 USDT | Daily mission | 05-03-24", "- | referral | 05-04-24"}));
}

TEST_F(HistoryTest, AMissingListLeavesOnlyItsTabEmpty) {
  SignIn();
  OpenHistory(R"({"deposit_history":[],"income_history":[{"amount":"2","source":"ad","created_at":"2024-05-03 10:00:00"}]})");
  EXPECT_TRUE(Rows("TicketPage", {"AmountText"}).empty());
  EXPECT_EQ(Rows("IncomePage", {"AmountText"}), std::vector<std::string>{"2 USDT"});
}

TEST_F(HistoryTest, AHistoryThatCouldNotBeLoadedSaysSoOnEveryTab) {
  struct Case {
    const char* what;
    Reply reply;
    const char* line;  // every tab's line for a list without rows
  } cases[] = {
      {"server error", Reply::Text("down", 502), TransactionHistoryManager::kErrorText},
      {"dropped", Reply::Dropped(), TransactionHistoryManager::kErrorText},
      {"an HTML page", Reply::Text("<html>busy</html>"), TransactionHistoryManager::kErrorText},
      {"empty lists", Reply::Json(R"({"deposit_history":[],"withdraw_history":[]})"), "No entries yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Reset();
    SignIn();
    Answer("POST", kPending, Reply::Json(R"({"deposit":null,"withdraw":null})"));
    server.On("POST", kHistory, c.reply);
    Open();
    ASSERT_TRUE(Press("Canvas/HistoryButton"));
    Step();
    ASSERT_TRUE(Settle());
    for (const char* page : {"DepositPage", "WithdrawPage", "TicketPage", "IncomePage"}) {
      SCOPED_TRACE(page);
      ASSERT_TRUE(Press(kHistoryPopup + std::string(page).substr(0, std::string(page).size() - 4) + "Tab"));
      Step();
      EXPECT_TRUE(Shown(kHistoryPopup + page + "/EmptyText"));
      EXPECT_EQ(TextOf(kHistoryPopup + page + "/EmptyText"), c.line);
    }
  }
}

TEST_F(HistoryTest, WithoutASessionNothingIsFetched) {
  OpenHistory("{}");
  EXPECT_TRUE(server.RequestsTo(kHistory).empty());
  EXPECT_TRUE(Logged(LogLevel::Warning, "LID veya Email bulunamadı!"));
}

TEST_F(HistoryTest, TheActiveTabIsStyledAndTheOthersAreNot) {
  SignIn();
  OpenHistory("{}");
  auto check = [&](const char* activeTab, const char* activePage) {
    SCOPED_TRACE(activeTab);
    for (const char* tab : {"DepositTab", "WithdrawTab", "TicketTab", "IncomeTab"}) {
      const bool active = std::string(tab) == activeTab;
      Text* caption = Get<Text>(kHistoryPopup + tab + "/Text");
      Image* background = Get<Image>(kHistoryPopup + tab);
      EXPECT_EQ(caption->color, active ? Color::White() : Color::Rgb(27, 34, 50)) << tab;
      EXPECT_EQ(caption->fontStyle, active ? FontStyle::Bold : FontStyle::Normal) << tab;
      EXPECT_EQ(background->color, active ? History()->activeColor : History()->inactiveColor) << tab;
    }
    for (const char* page : {"DepositPage", "WithdrawPage", "TicketPage", "IncomePage"})
      EXPECT_EQ(Shown(kHistoryPopup + page), std::string(page) == activePage) << page;
  };
  check("DepositTab", "DepositPage");
  ASSERT_TRUE(Press(kHistoryPopup + "TicketTab"));
  check("TicketTab", "TicketPage");
  ASSERT_TRUE(Press(kHistoryPopup + "IncomeTab"));
  check("IncomeTab", "IncomePage");
}

TEST(HistoryColours, DefaultToTheDesignedTabColours) {
  TransactionHistoryManager m;
  EXPECT_EQ(m.activeColor, (Color{0.9f, 0.9f, 1.f, 1.f}));
  EXPECT_EQ(m.inactiveColor, Color::White());
}

}  // namespace
}  // namespace kestrova::testing

namespace kestrova::testing {
namespace {

TEST_F(HistoryTest, ClosingThePopupBeforeTheReplyFetchesAgainOnTheNextOpening) {
  SignIn();
  server.On("POST", kHistory, Reply::Held(Reply::Json(R"({"deposit_history":[{"amount":"1","status":"a","created_at":""}]})")));
  server.On("POST", kHistory, Reply::Json(R"({"deposit_history":[{"amount":"2","status":"b","created_at":""}]})"));
  Open();
  ASSERT_TRUE(Press("Canvas/HistoryButton"));
  Step();
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  ASSERT_TRUE(Press(kHistoryPopup + "CloseButton"));
  server.Release();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press("Canvas/HistoryButton"));
  Step();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Rows("DepositPage", {"AmountText"}), std::vector<std::string>{"2 USDT"});
  EXPECT_EQ(server.RequestsTo(kHistory).size(), 2u);
}

}  // namespace
}  // namespace kestrova::testing
