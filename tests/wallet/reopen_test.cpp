// The wallet's popups and panels closed while they wait (a request in flight, a countdown running)
// and shown again: each picks its work up, and a reply the server acted on is not lost.
#include <functional>

#include "Scripts/wallet/DepositNotifier.h"
#include "tests/wallet/wallet_screen.h"

namespace kestrova::testing {
namespace {

// Runs a table of cases through the wallet scene, each in five steps: script the server's replies,
// make a popup or panel wait and close it, let time or the reply go by, show it again, then check
// texts, buttons, stored values and request counts. One loop drives all cases and resets the
// preferences and the server before each. Routes have to be scripted before the scene loads,
// because the scene sends its first requests while it opens. The steps are lambdas that capture
// the test's locals by reference, so a time noted in one step can be checked in a later one.
const std::string kNotifyButton = kPopup + "NotifyButton";
const std::string kNotifyCaption = kNotifyButton + "/Text";
const std::string kNotifyStatus = kPopup + "NotifyStatusText";
const std::string kSubmit = kWithdrawPopup + "SubmitButton";
const std::string kHistoryPopup = "Canvas/HistoryPopup/";

class WalletReopenTest : public WalletScreenTest {
 protected:
  int64_t Now() const { return clock.UtcMicros() / 1000000; }
  // The routes every case shares; a case's own come after them and replace them.
  void CommonRoutes() {
    AnswerProfile();
    ServeQrCodes();
  }
  // Scripts two replies in order: the first request to the route waits until the test releases it,
  // and the next one is answered at once with the second text. Giving the two different contents
  // lets a check tell which reply ended up on the screen.
  void Hold(const char* path, const std::string& held, const std::string& then) {
    server.On("POST", path, Reply::Held(Reply::Json(held)));
    server.On("POST", path, Reply::Json(then));
  }
  // Hides or shows an object directly, for a panel that the test does not close through a button.
  // The null check comes first because a wrong path would otherwise be dereferenced.
  void SetShownAt(const std::string& path, bool shown) {
    GameObject* o = Object(path);
    ASSERT_NE(o, nullptr) << path;
    o->SetActive(shown);
    Step();
  }
  // Counts only the children still alive, so rows already destroyed but still listed under the
  // content object are left out. A missing page counts as 0 rows.
  size_t Rows(const std::string& page) const {
    size_t n = 0;
    if (GameObject* c = Object(kHistoryPopup + page + "/List/Content"))
      for (GameObject* row : c->children()) n += row->alive();
    return n;
  }
};

// The steps return void because gtest's ASSERT macros need that; a failed one leaves only its own
// step, not the whole test.
TEST_F(WalletReopenTest, PopupsClosedWhileTheyWaitWorkWhenShownAgain) {
  const std::string address = backend::NewWalletAddress();
  int64_t arrived = 0;
  const std::string addressReply = R"({"wallet_address":")" + address + R"("})";
  struct Case {
    const char* what;
    std::function<void()> routes;  // before the scene opens
    std::function<void()> wait;    // the scene open: makes the popup wait, then closes it
    std::function<void()> whileClosed;
    std::function<void()> reopen;
    std::function<void()> check;
    bool heldAtOpen = false;  // the scene's own first requests wait for the case
  } cases[] = {
      {"withdrawal mid-request: the server took it",
       [&] {
         Hold(kWithdraw, R"({"status":"success","message":"Withdrawal request received."})", "{}");
       },
       [&] {
         SubmitWithdrawal("5", address);
         // Waits until the server really holds the request. Closing earlier could test a popup
         // that had not sent anything yet.
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
         ASSERT_TRUE(Press(kWithdrawPopup + "CloseButton"));
       },
       [&] {
         // The arrival second is taken while the popup is closed, and the lock must count from it,
         // not from the reopening. With 20 s passed since, 60 - 20 leaves the 00:40 expected
         // below.
         arrived = ReleaseHeld();
         Advance(20);
       },
       [&] { ASSERT_TRUE(Press("Canvas/WithdrawButton")); },
       [&] {
         EXPECT_EQ(TextOf(kWithdrawPopup + "StatusText"), "Withdrawal request received.");
         EXPECT_EQ(TextOf(kSubmit + "/Text"), "Wait 00:40");
         EXPECT_EQ(prefs().GetString("withdraw_cooldown_end_time"), std::to_string(arrived + 60));
         ASSERT_TRUE(Settle());
         EXPECT_EQ(server.RequestsTo(kPending).size(), 2u);  // at start and after the answer
         // The second profile request is the balance refresh that follows the accepted withdrawal,
         // even though its answer came with the popup closed.
         EXPECT_EQ(server.RequestsTo(kProfile).size(), 2u);
         EXPECT_EQ(Balance(), "7.25");
         // Reopening must not send the withdrawal again: a second request would ask for the money
         // twice.
         EXPECT_EQ(server.RequestsTo(kWithdraw).size(), 1u);
       }},
      {"withdrawal still in flight when shown again: the line tells of it",
       [&] { Hold(kWithdraw, R"({"status":"error","message":"Not now."})", "{}"); },
       [&] {
         SubmitWithdrawal("5", address);
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
         ASSERT_TRUE(Press(kWithdrawPopup + "CloseButton"));
       },
       [&] { Advance(5); }, [&] { ASSERT_TRUE(Press("Canvas/WithdrawButton")); },
       [&] {
         // The reply is still held here, so the reopened form has to show the waiting state by
         // itself, with the button disabled. Only then is the reply released and its message
         // expected.
         Step();
         EXPECT_EQ(TextOf(kWithdrawPopup + "StatusText"), "Processing...");
         EXPECT_FALSE(Get<Button>(kSubmit)->interactable);
         ReleaseHeld();
         ASSERT_TRUE(Settle());
         EXPECT_EQ(TextOf(kWithdrawPopup + "StatusText"), "Not now.");
         EXPECT_EQ(server.RequestsTo(kWithdraw).size(), 1u);
       }},
      {"withdrawal mid-countdown", [&] { Answer("POST", kWithdraw, Reply::Json(R"({"status":"error","message":"No."})")); },
       [&] {
         SubmitWithdrawal("5", address);
         ASSERT_TRUE(Settle());
         // 10 s pass with the popup open and 20 s with it closed, so the caption must read 60 - 30
         // = 30 s: closing neither pauses nor restarts the countdown. The later 31 s go just past
         // its end.
         Advance(10);
         ASSERT_TRUE(Press(kWithdrawPopup + "CloseButton"));
       },
       [&] { Advance(20); }, [&] { ASSERT_TRUE(Press("Canvas/WithdrawButton")); },
       [&] {
         Step();
         EXPECT_EQ(TextOf(kSubmit + "/Text"), "Wait 00:30");
         Advance(31);
         EXPECT_EQ(TextOf(kSubmit + "/Text"), "Withdraw");
         EXPECT_TRUE(Get<Button>(kSubmit)->interactable);
         EXPECT_EQ(server.RequestsTo(kProfile).size(), 1u);  // a refusal changes no balance
       }},
      {"deposit notice mid-request: the server found the transfer",
       [&] {
         // The address is stored beforehand, as this case scripts no reply for the address route.
         prefs().SetString("wallet_address", address);
         Hold(kNotify, R"({"status":"success","message":"Deposit detected."})", "{}");
       },
       [&] {
         ASSERT_TRUE(Press("Canvas/DepositButton"));
         ASSERT_TRUE(Settle());
         ASSERT_TRUE(Press(kNotifyButton));
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
         ASSERT_TRUE(Press(kPopup + "CloseButton"));
       },
       [&] {
         // The notice has a 10 s cooldown counted from the arrival: 4 s later the caption shows
         // 00:06, and 7 s more take it past the end.
         arrived = ReleaseHeld();
         Advance(4);
       },
       [&] { ASSERT_TRUE(Press("Canvas/DepositButton")); },
       [&] {
         EXPECT_EQ(TextOf(kNotifyStatus), "Deposit successful!");
         EXPECT_EQ(TextOf(kNotifyCaption), "Wait 00:06");
         EXPECT_FALSE(Get<Button>(kNotifyButton)->interactable);
         EXPECT_EQ(prefs().GetString(DepositNotifier::kCooldownKey), std::to_string(arrived + 10));
         ASSERT_TRUE(Settle());
         // One request from the opening scene and one caused by the detected deposit, the same
         // pattern as for an accepted withdrawal.
         EXPECT_EQ(server.RequestsTo(kPending).size(), 2u);
         EXPECT_EQ(server.RequestsTo(kProfile).size(), 2u);
         EXPECT_EQ(Balance(), "7.25");
         Advance(7);
         EXPECT_EQ(TextOf(kNotifyCaption), "Deposit");
         EXPECT_TRUE(Get<Button>(kNotifyButton)->interactable);
       }},
      {"deposit notice mid-countdown",
       [&] {
         prefs().SetString("wallet_address", address);
         Answer("POST", kNotify, Reply::Json(R"({"status":"not_found"})"));
       },
       [&] {
         ASSERT_TRUE(Press("Canvas/DepositButton"));
         ASSERT_TRUE(Settle());
         ASSERT_TRUE(Press(kNotifyButton));
         // The answer arrives before the popup closes, so only the countdown is carried across: 10
         // - 4 leaves 6 s.
         ASSERT_TRUE(Settle());
         ASSERT_TRUE(Press(kPopup + "CloseButton"));
       },
       [&] { Advance(4); }, [&] { ASSERT_TRUE(Press("Canvas/DepositButton")); },
       [&] {
         Step();
         EXPECT_EQ(TextOf(kNotifyCaption), "Wait 00:06");
         Advance(7);
         EXPECT_EQ(TextOf(kNotifyCaption), "Deposit");
         EXPECT_TRUE(Get<Button>(kNotifyButton)->interactable);
       }},
      {"deposit address mid-request",
       [&] {
         // Both replies carry the same address, so the case holds whether the reopened popup uses
         // the released reply or asks again.
         Hold(kWalletApi, addressReply, addressReply);
       },
       [&] {
         ASSERT_TRUE(Press("Canvas/DepositButton"));
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
         ASSERT_TRUE(Press(kPopup + "CloseButton"));
       },
       [&] { ReleaseHeld(); },
       [&] { ASSERT_TRUE(Press("Canvas/DepositButton")); },
       [&] {
         ASSERT_TRUE(Settle());
         EXPECT_EQ(Get<InputField>(kPopup + "AddressPanel/AddressInput")->text(), address);
         // Reads the address back out of the QR image on the screen, which shows that the image
         // was loaded for this address too.
         EXPECT_EQ(ShownQrText(), address);
         EXPECT_TRUE(Get<Button>(kNotifyButton)->interactable);
       }},
      {"pending panel mid-load",
       [&] {
         // The held reply has no deposit and the second has one. The deposit section can therefore
         // appear only if the panel asks again when it is shown.
         server.On("POST", kPending, Reply::Held(Reply::Json(R"({"deposit":null,"withdraw":null})")));
         server.On("POST", kPending,
                   Reply::Json(R"({"deposit":{"amount":"5","status":"pending","created_at":"2027-01-01 10:00:00"},"withdraw":null})"));
       },
       [&] {
         // Needs the scene's first requests unanswered, which is why this case sets the flag that
         // skips the settling after the load.
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
         SetShownAt("Canvas/PendingPanel", false);
       },
       [&] { ReleaseHeld(); },
       [&] { SetShownAt("Canvas/PendingPanel", true); },
       [&] {
         ASSERT_TRUE(Settle());
         EXPECT_TRUE(Shown("Canvas/PendingPanel/DepositSection"));
         EXPECT_EQ(TextOf("Canvas/PendingPanel/DepositSection/AmountText"), "5.00 USDT");
       },
       true},
      {"history mid-fetch",
       [&] {
         // One row in the held reply and two in the next: a result of 1 would mean the old reply
         // won, and 3 that its row was kept and the new ones added.
         Hold(kHistory, R"({"deposit_history":[{"amount":"1","status":"a","created_at":""}]})",
              R"({"deposit_history":[{"amount":"2","status":"b","created_at":""},{"amount":"3","status":"b","created_at":""}]})");
       },
       [&] {
         ASSERT_TRUE(Press("Canvas/HistoryButton"));
         ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
         ASSERT_TRUE(Press(kHistoryPopup + "CloseButton"));
       },
       [&] { ReleaseHeld(); },
       [&] { ASSERT_TRUE(Press("Canvas/HistoryButton")); },
       [&] {
         ASSERT_TRUE(Settle());
         EXPECT_EQ(Rows("DepositPage"), 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    server.Reset();
    ClearLogs();
    SignIn();
    Enable();
    // Order matters from here on: general replies first, then the case's own, which take over the
    // routes they share.
    Answer("POST", kPending, Reply::Json(R"({"deposit":null,"withdraw":null})"));
    CommonRoutes();
    c.routes();
    LoadScene("wallletScene");
    if (!c.heldAtOpen) {
      // Answers the scene's first requests, so that in the wait step the held count of 1 can only
      // come from the popup's own request.
      ASSERT_TRUE(Settle());
    }
    c.wait();
    c.whileClosed();
    c.reopen();
    c.check();
    // Lets requests still under way finish before the next case resets the server.
    ASSERT_TRUE(Settle());
  }
}

}  // namespace
}  // namespace kestrova::testing
