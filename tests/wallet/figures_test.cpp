// The wallet's figures follow the user's own actions: the balance is fetched again when the
// server has moved money (an accepted withdrawal, a found deposit, a pending transaction settled),
// and the withdraw form's status line never stands beside an amount that was not sent.
#include <functional>

#include "tests/wallet/wallet_screen.h"

namespace kestrova::testing {
namespace {

const std::string kStatus = kWithdrawPopup + "StatusText";
const std::string kNotifyButton = kPopup + "NotifyButton";
constexpr const char* kNoPending = R"({"deposit":null,"withdraw":null})";
constexpr const char* kPendingDeposit =
    R"({"deposit":{"amount":"25","status":"pending","created_at":"2027-01-01 10:00:00","tx_hash":"t1"},"withdraw":null})";

class WalletFiguresTest : public WalletScreenTest {
 protected:
  void OpenSignedIn() {
    SignIn();
    Enable();
    prefs().SetString("wallet_address", address);
    ServeQrCodes();
    // The scene's own fetch finds 1.5; any later one the server's new figure.
    server.On("POST", kProfile, Reply::Json(R"({"status":"success","balance":1.5,"ticket":3,"ref_code":"R","lid":"L-42","api_key":"k"})"));
    AnswerProfileLater();
    Open();
  }
  void Withdraw(const std::string& amount) {
    SubmitWithdrawal(amount, address);
    ASSERT_TRUE(Settle());
  }
  void Notify() {
    ASSERT_TRUE(Press("Canvas/DepositButton"));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Press(kNotifyButton));
    ASSERT_TRUE(Settle());
  }

  void AnswerProfileLater() {
    server.On("POST", kProfile, Reply::Json(R"({"status":"success","balance":7.25,"ticket":3,"ref_code":"R","lid":"L-42","api_key":"k"})"));
  }

  const std::string address = backend::NewWalletAddress();
};

TEST_F(WalletFiguresTest, TheBalanceIsFetchedAgainWhenTheServerMovedMoney) {
  struct Case {
    const char* what;
    std::function<void()> routes;
    std::function<void()> act;
    bool refreshed;
  } cases[] = {
      {"withdrawal accepted",
       [&] { Answer("POST", kWithdraw, Reply::Json(R"({"status":"success","message":"Withdrawal request received."})")); },
       [&] { Withdraw("5"); }, true},
      {"withdrawal refused",
       [&] { Answer("POST", kWithdraw, Reply::Json(R"({"status":"error","message":"Insufficient balance."})")); },
       [&] { Withdraw("5000"); }, false},
      {"withdrawal unanswered", [&] { Answer("POST", kWithdraw, Reply::Text("down", 502)); }, [&] { Withdraw("5"); },
       false},
      {"deposit found", [&] { Answer("POST", kNotify, Reply::Json(R"({"status":"success"})")); }, [&] { Notify(); },
       true},
      {"no deposit found", [&] { Answer("POST", kNotify, Reply::Json(R"({"status":"not_found"})")); },
       [&] { Notify(); }, false},
      // The panel showed a pending deposit; the next reload finds it settled.
      {"pending deposit credited",
       [&] {
         server.On("POST", kPending, Reply::Json(kPendingDeposit));
         server.On("POST", kPending, Reply::Json(kNoPending));
         Answer("POST", kNotify, Reply::Json(R"({"status":"not_found"})"));
       },
       [&] { Notify(); }, true},
      {"pending deposit still pending",
       [&] {
         server.On("POST", kPending, Reply::Json(kPendingDeposit));
         Answer("POST", kNotify, Reply::Json(R"({"status":"not_found"})"));
       },
       [&] { Notify(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    server.Reset();
    Answer("POST", kPending, Reply::Json(kNoPending));
    c.routes();
    OpenSignedIn();
    ASSERT_EQ(server.RequestsTo(kProfile).size(), 1u);  // the scene's own
    ASSERT_EQ(Balance(), "1.5");
    c.act();
    EXPECT_EQ(server.RequestsTo(kProfile).size(), c.refreshed ? 2u : 1u);
    EXPECT_EQ(Balance(), c.refreshed ? "7.25" : "1.5");
  }
}

TEST_F(WalletFiguresTest, EditingTheFormClearsTheStatusOfTheAmountSentBefore) {
  Answer("POST", kWithdraw, Reply::Json(R"({"status":"error","message":"Insufficient balance."})"));
  OpenSignedIn();
  for (const char* field : {"AmountInput", "AddressInput"}) {
    SCOPED_TRACE(field);
    Withdraw("5000");
    ASSERT_EQ(TextOf(kStatus), "Insufficient balance.");
    Get<InputField>(kWithdrawPopup + field)->SetText("12");
    EXPECT_EQ(TextOf(kStatus), "");
    Advance(61);
    ASSERT_TRUE(Press(kWithdrawPopup + "CloseButton"));
  }
  // While a request is in flight the line speaks of it.
  Answer("POST", kWithdraw, Reply::Held(Reply::Json(R"({"status":"error","message":"Insufficient balance."})")));
  SubmitWithdrawal("5000", address);
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  Get<InputField>(kWithdrawPopup + "AmountInput")->SetText("1");
  EXPECT_EQ(TextOf(kStatus), "Processing...");
  ReleaseHeld();
  EXPECT_EQ(TextOf(kStatus), "Insufficient balance.");
}

}  // namespace
}  // namespace kestrova::testing
