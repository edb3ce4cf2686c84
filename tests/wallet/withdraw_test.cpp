// The withdrawal form: its checks in order, the exact amount and trimmed address sent, the 60 s
// lock stored as whole seconds and its resume.
#include "Scripts/wallet/WithdrawRequest.h"
#include "tests/wallet/wallet_screen.h"

namespace kestrova::testing {
namespace {

// Drives the withdrawal form through the real scene: fill the fields, press submit, then compare
// the status line, the button, the stored lock and the requests the server recorded. The lock is
// the state that ties the tests together: an outcome of a sent request stores its end time in the
// preferences, and the form reads it back when the scene opens. Tables that load the scene
// repeatedly therefore clear the preferences before each case, or the previous lock would block
// the next press. Recorded requests pile up within a test, so counts are either cleared or
// compared with an earlier count.
const std::string kSubmit = kWithdrawPopup + "SubmitButton";
const std::string kCaption = kSubmit + "/Text";
const std::string kStatus = kWithdrawPopup + "StatusText";
constexpr const char* kKey = "withdraw_cooldown_end_time";

class WithdrawTest : public WalletScreenTest {
 protected:
  // The default reply for tests that do not care about the outcome; a test with its own reply sets
  // it before it presses submit.
  WithdrawTest() { Answer("POST", kWithdraw, Reply::Json(R"({"status":"success","message":"Withdrawal request received."})")); }
  // Preferences a test wants the scene to start with must be set before this call. A withdrawal
  // setting already stored is kept; only a missing one is filled in.
  void OpenForm() {
    SignIn();
    if (!prefs().HasKey("withdraw_enabled")) Enable();
    Open();
    ASSERT_TRUE(Press("Canvas/WithdrawButton"));
    Step();
  }
  // Expects the form to be open and does not submit, so a test can change the settings or the
  // network before the press.
  void Fill(const std::string& amount, const std::string& wallet) {
    Get<InputField>(kWithdrawPopup + "AmountInput")->SetText(amount);
    Get<InputField>(kWithdrawPopup + "AddressInput")->SetText(wallet);
  }
  // Whole seconds, the unit in which the lock's end is stored, so the two can be compared as text.
  int64_t Now() const { return clock.UtcMicros() / 1000000; }
  std::string Caption() const { return TextOf(kCaption); }

  const std::string address = backend::NewWalletAddress();
};

// Several rows are wrong in more than one way to pin the order: a missing setting wins over an
// empty amount, and a bad amount over the one-letter address. The offline row is valid otherwise,
// so only the network can stop it. The padded row has 20 characters typed but 18 after trimming.
TEST_F(WithdrawTest, TheFormIsCheckedInOrderBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    std::optional<int> enabled;
    std::string amount, wallet;
    bool online;
    const char* status;
  } cases[] = {
      {"setting missing", std::nullopt, "", "", true, "Withdrawals are currently unavailable."},
      {"setting 2", 2, "5", "ksv1" + std::string(36, 'a'), true, "Withdrawals are currently unavailable."},
      {"empty amount", 1, "", "", true, "Enter a valid amount."},
      {"zero", 1, "0", "x", true, "Enter a valid amount."},
      {"negative", 1, "-5", "x", true, "Enter a valid amount."},
      {"letters", 1, "abc", "x", true, "Enter a valid amount."},
      {"three decimals", 1, "1.005", "x", true, "Enter a valid amount."},
      {"19 characters", 1, "5", std::string(19, 'a'), true, "Enter a valid wallet address."},
      {"blank inside", 1, "5", "ksv1aaaaaaaa bbbbbbbbbbbb", true, "Enter a valid wallet address."},
      {"line break inside", 1, "5", "ksv1aaaaaaaa\nbbbbbbbbbbbb", true, "Enter a valid wallet address."},
      {"padded to 20", 1, "5", " " + std::string(18, 'a') + " ", true, "Enter a valid wallet address."},
      {"offline", 1, "5", std::string(20, 'a'), false, "No internet connection. Please check your network."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    prefs().SetInt("withdraw_enabled", 1);  // the screen's own button opens the form
    OpenForm();
    // The form reads the setting at each press.
    if (c.enabled) prefs().SetInt("withdraw_enabled", *c.enabled);
    else prefs().DeleteKey("withdraw_enabled");
    Fill(c.amount, c.wallet);
    // The device is offline only during the press; it goes back online afterwards so the next case
    // can load its scene normally.
    if (!c.online) device->SetOffline();
    ASSERT_TRUE(Press(kSubmit));
    device->SetOnline();
    EXPECT_EQ(TextOf(kStatus), c.status);
    ASSERT_TRUE(Settle());
    // Nothing clears the recorded requests in this loop, so the check covers the earlier cases as
    // well.
    EXPECT_TRUE(server.RequestsTo(kWithdraw).empty());
    EXPECT_FALSE(prefs().HasKey(kKey));
    // Only the setting disables the button for the rest of the screen's life.
    const bool settingRefused = std::string(c.status) == "Withdrawals are currently unavailable.";
    EXPECT_EQ(Get<Button>(kSubmit)->interactable, !settingRefused);
  }
}

TEST_F(WithdrawTest, TheAmountGoesOutExactAndInvariantAndTheAddressTrimmed) {
  struct Case {
    const char* culture;
    const char* typed;
    const char* sent;
  } cases[] = {
      {"en-US", "12.5", "12.50"},
      {"de-DE", "12,5", "12.50"},
      {"tr-TR", "12.5", "12.50"},
      {"fr-FR", "999999,99", "999999.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + c.typed);
    prefs().DeleteAll();
    // Clears only the recorded requests; the reply set in the constructor keeps serving. That
    // makes the count of exactly one below valid for each culture.
    server.ClearRequests();
    // Set before the form opens, so that the amount is typed and read under the culture being
    // tested.
    Platform().culture = Culture::Find(c.culture);
    OpenForm();
    Fill(c.typed, "  " + address + "\n");
    ASSERT_TRUE(Press(kSubmit));
    ASSERT_TRUE(Settle());
    auto sent = server.RequestsTo(kWithdraw);
    // Has to be an ASSERT: the lines after it read the first element, which does not exist if
    // nothing was sent.
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole list, so a missing, extra or reordered field fails.
    EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "lid", "amount", "wallet"}));
    EXPECT_EQ(sent[0].Field("amount"), c.sent);
    EXPECT_EQ(sent[0].Field("wallet"), address);
    EXPECT_EQ(sent[0].Field("email"), kEmail);
    EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  }
}

TEST_F(WithdrawTest, AnAnswerShowsTheMessageAndLocksForAMinute) {
  OpenForm();
  // The scene's own label is in capitals, while the form writes Withdraw when a countdown ends.
  // The two spellings show whether a countdown has run.
  EXPECT_EQ(Caption(), "WITHDRAW");
  const size_t pendingBefore = server.RequestsTo(kPending).size();
  Fill("5", address);
  ASSERT_TRUE(Press(kSubmit));
  // Checked before any reply is processed: the form must show the waiting state and disable the
  // button within the press itself, or a quick second press could send twice.
  EXPECT_EQ(TextOf(kStatus), "Processing...");
  EXPECT_FALSE(Get<Button>(kSubmit)->interactable);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(kStatus), "Withdrawal request received.");
  EXPECT_EQ(Caption(), "Wait 01:00");
  EXPECT_EQ(prefs().GetString(kKey), std::to_string(Now() + 60));
  EXPECT_EQ(server.RequestsTo(kPending).size(), pendingBefore + 1);
  EXPECT_TRUE(HasLine(LogLevel::Info, "Response: "));
  // Slightly more than one second, to be past the tick at which 60 turns into 59.
  Advance(1.01);
  EXPECT_EQ(Caption(), "Wait 00:59");
  // A press during the lock sends nothing.
  Get<Button>(kSubmit)->interactable = true;
  // The button was enabled by hand so that the press reaches the form, which must refuse it by its
  // own lock. It is disabled again afterwards, so that finding it enabled later proves the form
  // did that.
  ASSERT_TRUE(Press(kSubmit));
  Get<Button>(kSubmit)->interactable = false;
  // Together with the 1.01 s before, 60.01 s have passed, just beyond the lock.
  Advance(59);
  EXPECT_EQ(Caption(), "Withdraw");
  EXPECT_TRUE(Get<Button>(kSubmit)->interactable);
  EXPECT_FALSE(prefs().HasKey(kKey));
  EXPECT_EQ(server.RequestsTo(kWithdraw).size(), 1u);
  // Still one more than before: the end of the lock does not reload the pending list.
  EXPECT_EQ(server.RequestsTo(kPending).size(), pendingBefore + 1);
}

// Without a usable message the status keeps its Processing text, yet the lock starts all the same.
// An unreadable answer still counts as an answer and reloads the list, since the server may have
// acted; the HTTP 500 does not.
TEST_F(WithdrawTest, EveryOutcomeLocksButOnlyAnAnswerReloadsThePending) {
  struct Case {
    const char* what;
    Reply reply;
    const char* status;
    size_t reloads;
  } cases[] = {
      {"empty message", Reply::Json(R"({"status":"error","message":""})"), "Processing...", 1},
      {"not JSON", Reply::Text("<html>oops</html>"), "Processing...", 1},
      {"refused", Reply::Json(R"({"status":"error","message":"Insufficient balance."})"), "Insufficient balance.", 1},
      {"transfer failure", Reply::Text("no", 500), "Connection error: HTTP/1.1 500 Internal Server Error", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    Answer("POST", kWithdraw, c.reply);
    OpenForm();
    // Taken after the scene has opened, so the scene's own first request is not mistaken for a
    // reload.
    const size_t pendingBefore = server.RequestsTo(kPending).size();
    Fill("5", address);
    ASSERT_TRUE(Press(kSubmit));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(kStatus), c.status);
    EXPECT_EQ(Caption(), "Wait 01:00");
    EXPECT_TRUE(prefs().HasKey(kKey));
    EXPECT_EQ(server.RequestsTo(kPending).size(), pendingBefore + c.reloads);
  }
  EXPECT_TRUE(HasLine(LogLevel::Error, "Network error: "));
}

// No email or lid is stored here, which is why the opening is done by hand instead of through the
// helper that signs in.
TEST_F(WithdrawTest, WithoutASessionNothingIsSentOrLocked) {
  Enable();
  Open();
  ASSERT_TRUE(Press("Canvas/WithdrawButton"));
  Step();
  Fill("5", address);
  ASSERT_TRUE(Press(kSubmit));
  EXPECT_EQ(TextOf(kStatus), "User info missing.");
  EXPECT_TRUE(Get<Button>(kSubmit)->interactable);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kWithdraw).empty());
}

// The stored text is built by a function because it depends on the clock at the moment the case
// runs. An end 100000 s ahead is shown as 60 s. Text that is not a whole number is deleted, while
// a readable time that has passed stays stored.
TEST_F(WithdrawTest, AStoredLockResumesAndNeverExceedsAMinute) {
  struct Case {
    const char* what;
    std::function<std::string(int64_t now)> stored;
    const char* caption;
    bool keyKept;
  } cases[] = {
      {"30 s left", [](int64_t now) { return std::to_string(now + 30); }, "Wait 00:30", true},
      {"ended", [](int64_t now) { return std::to_string(now - 5); }, "WITHDRAW", true},
      // A clock set back, or a damaged value: held to one cooldown.
      {"far ahead", [](int64_t now) { return std::to_string(now + 100000); }, "Wait 01:00", true},
      {"a culture's decimal text", [](int64_t now) { return std::to_string(now) + ",5"; }, "WITHDRAW", false},
      {"unreadable", [](int64_t) { return std::string("abc"); }, "WITHDRAW", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    // Written before the scene loads, so the form meets it as a lock left over from an earlier
    // run.
    prefs().SetString(kKey, c.stored(Now()));
    OpenForm();
    EXPECT_EQ(Caption(), c.caption);
    EXPECT_EQ(prefs().HasKey(kKey), c.keyKept);
  }
}

}  // namespace
}  // namespace kestrova::testing

namespace kestrova::testing {
namespace {

TEST_F(WithdrawTest, ClosingThePopupNeverLeavesTheButtonLocked) {
  OpenForm();
  Fill("5", address);
  ASSERT_TRUE(Press(kSubmit));
  ASSERT_TRUE(Settle());
  // 10 s open plus 20 s closed leave 30 of the 60 s, and the 31 s that follow end the lock.
  Advance(10);
  ASSERT_TRUE(Press(kWithdrawPopup + "CloseButton"));
  Advance(20);
  ASSERT_TRUE(Press("Canvas/WithdrawButton"));
  Step();
  EXPECT_EQ(Caption(), "Wait 00:30");
  Advance(31);
  EXPECT_EQ(Caption(), "Withdraw");
  EXPECT_TRUE(Get<Button>(kSubmit)->interactable);

  // Closed while the request is in flight: the server took the withdrawal, so its answer is
  // kept and shown on the next opening, and the lock runs from when it arrived.
  Answer("POST", kWithdraw, Reply::Held(Reply::Json(R"({"status":"success","message":"ok"})")));
  Fill("5", address);
  ASSERT_TRUE(Press(kSubmit));
  // Makes sure the withdrawal has reached the server before the popup closes.
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  ASSERT_TRUE(Press(kWithdrawPopup + "CloseButton"));
  server.Release();
  ASSERT_TRUE(Settle());
  // The lock starts here, with the popup closed: 15 s later 45 remain, and 46 s more go past the
  // end.
  const int64_t arrived = Now();
  Advance(15);
  ASSERT_TRUE(Press("Canvas/WithdrawButton"));
  Step();
  EXPECT_EQ(TextOf(kStatus), "ok");
  EXPECT_EQ(Caption(), "Wait 00:45");
  EXPECT_EQ(prefs().GetString(kKey), std::to_string(arrived + 60));
  EXPECT_FALSE(Get<Button>(kSubmit)->interactable);
  Advance(46);
  EXPECT_EQ(Caption(), "Withdraw");
  EXPECT_TRUE(Get<Button>(kSubmit)->interactable);
}

}  // namespace
}  // namespace kestrova::testing
