// The deposit notice: the reply read as JSON first, the countdown, its stored end and resume, the
// gate, and one notice in flight at a time.
#include "Scripts/wallet/DepositManager.h"
#include "Scripts/wallet/DepositNotifier.h"
#include "Scripts/wallet/WalletFormats.h"
#include "tests/wallet/wallet_screen.h"

namespace kestrova::testing {
namespace {

const std::string kNotifyButton = kPopup + "NotifyButton";
const std::string kCaption = kNotifyButton + "/Text";
const std::string kStatus = kPopup + "NotifyStatusText";

// Adds the steps shared by the notice tests: reaching a popup whose button can be pressed, and
// reading the time and the button's caption.
class DepositNoticeTest : public WalletScreenTest {
 protected:
  // The popup open with a cached address, so that its notice button is usable.
  void OpenPopup() {
    SignIn();
    // A gate value stored by the test beforehand is kept, which lets a test open the popup with a
    // value of its own.
    if (!prefs().HasKey("deposit_enabled")) Enable();
    prefs().SetString("wallet_address", backend::NewWalletAddress());
    ServeQrCodes();
    Open();
    // As the deposit button does (which the gate may have disabled).
    Get<DepositManager>(kPopup + "DepositManager")->OpenDepositPopup();
    Step();
    // A failed ASSERT here leaves just this helper; the calling test carries on.
    ASSERT_TRUE(Settle());
  }
  // Whole seconds of the virtual clock. Settle() does not move that clock, so after a reply has
  // arrived Now() still gives the second in which the button was pressed, and stored ends can be
  // compared exactly.
  int64_t Now() const { return clock.UtcMicros() / 1000000; }
  std::string Caption() const { return TextOf(kCaption); }
};

TEST_F(DepositNoticeTest, RepliesAreReadByTheirMembersAndLockTheButton) {
  // Each row pairs a reply body with the status line and lock it must cause. Seconds count only as
  // a JSON number, so the quoted "125" falls back to the default of 10, which also follows a
  // success or a body that says nothing useful.
  struct Case {
    const char* what;
    std::string body;
    const char* status;
    int seconds;  // the countdown that follows
  } cases[] = {
      {"found", R"({"status":"success","message":"Deposit detected."})", "Deposit successful!", 10},
      {"wait, seconds last", R"({"status":"wait","retry_after_seconds":125})", "Please wait before trying again.", 125},
      {"wait, seconds first", R"({"retry_after_seconds":125,"status":"wait"})", "Please wait before trying again.", 125},
      {"wait, quoted seconds", R"({"status":"wait","retry_after_seconds":"125"})", "Please wait before trying again.", 10},
      {"not found", R"({"status":"not_found","message":"No recent transfers found."})", "No recent transfers found.", 10},
      // Refusals that merely contain the word are no success.
      {"unsuccessful", R"({"status":"error","message":"Deposit unsuccessful"})", "No recent transfers found.", 10},
      {"success false", R"({"success":false})", "No recent transfers found.", 10},
      // Bodies that are not JSON fall back to the text markers.
      {"text with the word", "all good: success", "Deposit successful!", 10},
      {"text with seconds", "retry_after_seconds: 45 }", "Please wait before trying again.", 45},
      {"text with unreadable seconds", "retry_after_seconds: soon", "Please wait before trying again.", 10},
      {"empty body", "", "No recent transfers found.", 10},
      {"html", "<html>busy</html>", "No recent transfers found.", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise the cooldown stored by the previous case would resume when the popup opens and
    // lock the button. It also removes the gate value, so OpenPopup() enables deposits again.
    prefs().DeleteAll();
    Answer("POST", kNotify, Reply::Json(c.body));
    OpenPopup();
    // The capitals mark a button that has not been through a countdown; a finished one leaves
    // "Deposit" instead.
    EXPECT_EQ(Caption(), "DEPOSIT");
    // Taken after the popup has opened, so that requests made by opening it are not counted as the
    // notice's refresh.
    const size_t pendingBefore = server.RequestsTo(kPending).size();
    ASSERT_TRUE(Press(kNotifyButton));
    // Checked before Settle(), so the press itself must set this text, without waiting for the
    // reply.
    EXPECT_EQ(TextOf(kStatus), "Checking transfer...");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(kStatus), c.status);
    EXPECT_EQ(Caption(), wallet::WaitCaption(c.seconds));
    EXPECT_FALSE(Get<Button>(kNotifyButton)->interactable);
    // The stored value is the absolute end, not the time left: at second 1000 a wait of 125 is
    // stored as "1125".
    EXPECT_EQ(prefs().GetString(DepositNotifier::kCooldownKey), std::to_string(Now() + c.seconds));
    EXPECT_EQ(server.RequestsTo(kPending).size(), pendingBefore + 1);
    EXPECT_TRUE(HasLine(LogLevel::Info, "API response: "));
  }
}

TEST_F(DepositNoticeTest, TheCountdownEndsWithTheButtonBack) {
  Answer("POST", kNotify, Reply::Json(R"({"status":"success"})"));
  OpenPopup();
  ASSERT_TRUE(Press(kNotifyButton));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Caption(), "Wait 00:10");
  // Slightly more than a second, so the first tick falls inside the interval whatever the frame
  // rounding.
  Advance(1.01);
  EXPECT_EQ(Caption(), "Wait 00:09");
  // Opening the popup again leaves the counting button locked.
  ASSERT_TRUE(Press(kPopup + "CloseButton"));
  Get<DepositManager>(kPopup + "DepositManager")->OpenDepositPopup();
  EXPECT_FALSE(Get<Button>(kNotifyButton)->interactable);
  // A press during the countdown does nothing.
  const size_t sent = server.RequestsTo(kNotify).size();
  // Unlocking the button by hand lets the press reach the notifier, whose own check must then
  // refuse it.
  Get<Button>(kNotifyButton)->interactable = true;
  ASSERT_TRUE(Press(kNotifyButton));
  Step();
  EXPECT_EQ(server.RequestsTo(kNotify).size(), sent);
  // Together with the 1.01 s and the single frame before, this makes about 10.03 s, just past the
  // 10 s lock.
  Advance(9);
  EXPECT_EQ(Caption(), "Deposit");
  EXPECT_EQ(TextOf(kStatus), "You can try again.");
  EXPECT_TRUE(Get<Button>(kNotifyButton)->interactable);
  // With the key gone, a later opening has no countdown to resume.
  EXPECT_FALSE(prefs().HasKey(DepositNotifier::kCooldownKey));
}

TEST_F(DepositNoticeTest, NoSecondsLeftEndsTheLockAtOnce) {
  for (const char* seconds : {"0", "-5"}) {
    SCOPED_TRACE(seconds);
    prefs().DeleteAll();
    Answer("POST", kNotify, Reply::Json(std::string(R"({"status":"wait","retry_after_seconds":)") + seconds + "}"));
    OpenPopup();
    ASSERT_TRUE(Press(kNotifyButton));
    ASSERT_TRUE(Settle());
    // "Deposit" rather than "DEPOSIT" shows that the reply went through the end of a countdown,
    // not that it was ignored.
    EXPECT_EQ(Caption(), "Deposit");
    EXPECT_EQ(TextOf(kStatus), "You can try again.");
    EXPECT_TRUE(Get<Button>(kNotifyButton)->interactable);
  }
}

TEST_F(DepositNoticeTest, AWaitLongerThanAnHourIsHeldToAnHour) {
  // 3600 is the limit itself, 3601 the first value above it, and 2147483647 the largest signed
  // 32-bit number. The caption stays in minutes and seconds, so an hour reads 60:00.
  struct Case {
    const char* seconds;
    const char* caption;
    int stored;  // seconds from now
  } cases[] = {{"3600", "Wait 60:00", 3600}, {"3601", "Wait 60:00", 3600}, {"2147483647", "Wait 60:00", 3600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    prefs().DeleteAll();
    Answer("POST", kNotify, Reply::Json(std::string(R"({"status":"wait","retry_after_seconds":)") + c.seconds + "}"));
    OpenPopup();
    ASSERT_TRUE(Press(kNotifyButton));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Caption(), c.caption);
    // The stored end must be limited as well, because an end more than 3600 s ahead is discarded
    // when the popup is next opened.
    EXPECT_EQ(prefs().GetString(DepositNotifier::kCooldownKey), std::to_string(Now() + c.stored));
  }
}

TEST_F(DepositNoticeTest, ATransferFailureLeavesTheButtonUsable) {
  // A failed HTTP status differs from an unclear body: the 502 starts no countdown, stores no end
  // and triggers no refresh of the pending list, so the user can retry at once.
  Answer("POST", kNotify, Reply::Text("down", 502));
  OpenPopup();
  const size_t pendingBefore = server.RequestsTo(kPending).size();
  ASSERT_TRUE(Press(kNotifyButton));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(kStatus), "Connection failed.");
  EXPECT_TRUE(HasLine(LogLevel::Error, "API error: "));
  EXPECT_TRUE(Get<Button>(kNotifyButton)->interactable);
  EXPECT_EQ(Caption(), "DEPOSIT");
  EXPECT_FALSE(prefs().HasKey(DepositNotifier::kCooldownKey));
  EXPECT_EQ(server.RequestsTo(kPending).size(), pendingBefore);
}

TEST_F(DepositNoticeTest, OneNoticeIsInFlightAtATime) {
  Answer("POST", kNotify, Reply::Held(Reply::Json(R"({"status":"not_found"})")));
  OpenPopup();
  ASSERT_TRUE(Press(kNotifyButton));
  // The release must not come before the reply is held, or the request would wait for another
  // release and Settle() would time out.
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  Get<Button>(kNotifyButton)->interactable = true;
  // The result of this press is not checked; the request count below decides whether it sent
  // anything.
  Press(kNotifyButton);
  Step();
  server.Release();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kNotify).size(), 1u);
  EXPECT_EQ(Caption(), "Wait 00:10");
}

TEST_F(DepositNoticeTest, AStoredCooldownResumes) {
  struct Case {
    const char* what;
    // A function of the current time, since the virtual clock's value is known only when the case
    // runs.
    std::function<std::string(int64_t now)> stored;
    const char* caption;
    bool locked;
    bool keyKept;
  } cases[] = {
      {"25 s left", [](int64_t now) { return std::to_string(now + 25); }, "Wait 00:25", true, true},
      {"1 s left", [](int64_t now) { return std::to_string(now + 1); }, "Wait 00:01", true, true},
      {"ends now", [](int64_t now) { return std::to_string(now); }, "DEPOSIT", false, false},
      {"ended", [](int64_t now) { return std::to_string(now - 3); }, "DEPOSIT", false, false},
      // The longest wait the app honours is an hour; an end further ahead comes from a clock set
      // back and goes.
      {"exactly an hour left", [](int64_t now) { return std::to_string(now + 3600); }, "Wait 60:00", true, true},
      {"an hour and a second", [](int64_t now) { return std::to_string(now + 3601); }, "DEPOSIT", false, false},
      {"days ahead", [](int64_t now) { return std::to_string(now + 5 * 86400); }, "DEPOSIT", false, false},
      {"unreadable", [](int64_t) { return std::string("abc"); }, "DEPOSIT", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    // Stored before the popup opens, because opening is what resumes a cooldown or discards it.
    prefs().SetString(DepositNotifier::kCooldownKey, c.stored(Now()));
    OpenPopup();
    EXPECT_EQ(Caption(), c.caption);
    EXPECT_EQ(Get<DepositNotifier>(kNotifyButton)->coolingDown(), c.locked);
    // A live cooldown keeps its key so that it can resume again; one that has ended, lies too far
    // ahead or cannot be read is removed.
    EXPECT_EQ(prefs().HasKey(DepositNotifier::kCooldownKey), c.keyKept);
  }
  EXPECT_TRUE(HasLine(LogLevel::Warning, "The stored deposit cooldown has an invalid format"));
}

TEST_F(DepositNoticeTest, TheGateTheNetworkAndTheSessionComeFirst) {
  Answer("POST", kNotify, Reply::Json(R"({"status":"not_found"})"));
  // Any value but 0 lets the notice through.
  prefs().SetInt("deposit_enabled", 2);
  OpenPopup();
  ASSERT_TRUE(Press(kNotifyButton));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kNotify).size(), 1u);

  // The first notice left a 10 s cooldown behind, which would lock the button in the next part.
  prefs().DeleteAll();
  prefs().SetInt("deposit_enabled", 1);
  OpenPopup();
  // The gate closes while the popup is already open, so the press has to read the stored value
  // afresh.
  prefs().SetInt("deposit_enabled", 0);
  prefs().SetString("deposit_disabled_message", "Paused.");
  ASSERT_TRUE(Press(kNotifyButton));
  EXPECT_EQ(TextOf(kStatus), "Paused.");
  EXPECT_FALSE(Get<Button>(kNotifyButton)->interactable);

  prefs().SetInt("deposit_enabled", 1);
  // Opened again because the closed gate has just disabled the button.
  OpenPopup();
  device->SetOffline();
  ASSERT_TRUE(Press(kNotifyButton));
  EXPECT_EQ(TextOf(kStatus), "No internet connection. Please check your network.");
  EXPECT_TRUE(Logged(LogLevel::Warning, "No internet connection."));
  // Back online, so that the next press gets past the network check and reaches the session check.
  device->SetOnline();

  // Without a session nothing is sent or locked.
  prefs().DeleteKey("lid");
  // Open() is used directly because OpenPopup() would sign in again and restore the session.
  Open();
  ASSERT_TRUE(Press("Canvas/DepositButton"));
  Step();
  Get<Button>(kNotifyButton)->interactable = true;
  ASSERT_TRUE(Press(kNotifyButton));
  EXPECT_EQ(TextOf(kStatus), "Missing email or lid.");
  EXPECT_TRUE(Logged(LogLevel::Error, "Email veya LID boş."));
  // Any request sent by mistake gets time to arrive before the count, which must still be the 1
  // from the first part.
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kNotify).size(), 1u);
  EXPECT_EQ(Caption(), "DEPOSIT");
}

}  // namespace
}  // namespace kestrova::testing
