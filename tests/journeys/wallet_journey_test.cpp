// A signed-in user opens the wallet against the stand-in backend: sees the deposit address and its
// QR code, a simulated transfer arrives and the notice finds it, a withdrawal is requested, and
// both show as pending and in the history.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/session/FormatHelper.h"
#include "backend/wallet_address.h"
#include "platform/qr.h"
#include "tests/journeys/backend_journey.h"
#include "tests/support/fake_device.h"

namespace kestrova::testing {
namespace {

// A demo account with a balance.
constexpr const char* kEmail = "ayla@demo.kestrova.test";
constexpr const char* kLid = "a3f19c07d2e84b6f5c1e9a20";
const std::string kDeposit = "Canvas/DepositPopup/";
const std::string kWithdraw = "Canvas/WithdrawPopup/";
const std::string kPending = "Canvas/PendingPanel/";
const std::string kHistory = "Canvas/HistoryPopup/";

class WalletJourney : public BackendJourney {
 protected:
  WalletJourney() {
    backend::ServerOptions o;
    const int64_t start = clock.UtcMicros() / 1000000;
    // The server's clock is the phone's.
    o.clock = [this, start] { return start + static_cast<int64_t>(clock.Now()); };
    o.seed_path = DemoSeed();
    StartBackend(o);
    settings.qr_service_url = "http://127.0.0.1:" + std::to_string(backend->port()) + "/qr/";
    prefs().SetString("email", kEmail);
    prefs().SetString("lid", kLid);
  }
  std::vector<std::string> Rows(const char* page, const char* label) const {
    std::vector<std::string> out;
    for (GameObject* row : Object(kHistory + page + "/List/Content")->children())
      out.push_back(row->FindChild(label)->GetComponent<Text>()->text);
    return out;
  }
};

TEST_F(WalletJourney, DepositNoticeThenWithdrawalShowAsPendingAndInHistory) {
  LoadScene("BootScene");
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press("Canvas/NavigationBar/WalletButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "wallletScene"; }));
  ASSERT_TRUE(Settle());
  const int64_t balance = backend->store().FindUserByLid(kLid)->balance_micro;
  EXPECT_EQ(TextOf("Canvas/Header/BalanceText"), FormatHelper::FormatBalance(static_cast<float>(balance / 1e6)));
  EXPECT_TRUE(Shown(kPending + "EmptyText"));

  // The personal address and a QR code that encodes it.
  ASSERT_TRUE(Press("Canvas/DepositButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown(kDeposit + "QrFrame/QrImage"); }));
  const std::string address = TextOf(kDeposit + "AddressPanel/AddressInput");
  EXPECT_TRUE(backend::ValidWalletAddress(address)) << address;
  EXPECT_EQ(DecodeQrCodes(*Get<RawImage>(kDeposit + "QrFrame/QrImage")->texture), std::vector<std::string>{address});
  ASSERT_TRUE(Press(kDeposit + "CopyButton"));
  EXPECT_EQ(device->GetClipboard(), address);

  // A transfer arrives on the simulated chain; the notice finds it.
  ASSERT_TRUE(backend->store().AddIncomingTransfer(address, 20 * backend::kMicrosPerUnit, "journey-tx", backend->Now()).ok);
  ASSERT_TRUE(Press(kDeposit + "NotifyButton"));
  ASSERT_TRUE(RunUntil([&] { return TextOf(kDeposit + "NotifyStatusText") == "Deposit successful!"; }));
  ASSERT_TRUE(RunUntil([&] { return Shown(kPending + "DepositSection"); }));
  EXPECT_EQ(TextOf(kPending + "DepositSection/AmountText"), "20.00 USDT");
  EXPECT_EQ(TextOf(kPending + "DepositSection/StatusText"), "pending");
  EXPECT_EQ(TextOf(kDeposit + "NotifyButton/Text"), "Wait 00:10");
  ASSERT_TRUE(Press(kDeposit + "CloseButton"));

  // A withdrawal of part of the balance to another address.
  const std::string to = backend::NewWalletAddress();
  ASSERT_TRUE(Press("Canvas/WithdrawButton"));
  Step();
  Get<InputField>(kWithdraw + "AmountInput")->SetText("5");
  device->SetClipboard(" " + to + "\n");
  ASSERT_TRUE(Press(kWithdraw + "PasteButton"));
  ASSERT_TRUE(Press(kWithdraw + "SubmitButton"));
  ASSERT_TRUE(RunUntil([&] { return TextOf(kWithdraw + "StatusText") == "Withdrawal request received."; }));
  EXPECT_EQ(TextOf(kWithdraw + "SubmitButton/Text"), "Wait 01:00");
  ASSERT_TRUE(RunUntil([&] { return Shown(kPending + "WithdrawSection"); }));
  EXPECT_EQ(TextOf(kPending + "WithdrawSection/AmountText"), "5.00 USDT");
  EXPECT_EQ(backend->store().FindUserByLid(kLid)->balance_micro, balance - 5 * backend::kMicrosPerUnit);
  // The balance on screen follows the held amount at once.
  const auto Shows = [&](int64_t micro) { return FormatHelper::FormatBalance(static_cast<float>(micro / 1e6)); };
  ASSERT_TRUE(RunUntil([&] { return TextOf("Canvas/Header/BalanceText") == Shows(balance - 5 * backend::kMicrosPerUnit); }));
  ASSERT_TRUE(Press(kWithdraw + "CloseButton"));

  // The deposit is credited a minute after it was found; the next notice's reload of the pending
  // panel finds it settled and the balance follows.
  Advance(61);
  ASSERT_TRUE(Press("Canvas/DepositButton"));
  ASSERT_TRUE(Press(kDeposit + "NotifyButton"));
  ASSERT_TRUE(RunUntil([&] { return !Shown(kPending + "DepositSection"); }));
  ASSERT_TRUE(RunUntil([&] { return TextOf("Canvas/Header/BalanceText") == Shows(balance + 15 * backend::kMicrosPerUnit); }));
  ASSERT_TRUE(Press(kDeposit + "CloseButton"));

  // The history, fetched when it first opens.
  ASSERT_TRUE(Press("Canvas/HistoryButton"));
  Step();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Rows("DepositPage", "AmountText"), std::vector<std::string>{"20 USDT"});
  EXPECT_EQ(Rows("DepositPage", "StatusText"), std::vector<std::string>{"completed"});
  ASSERT_TRUE(Press(kHistory + "WithdrawTab"));
  EXPECT_EQ(Rows("WithdrawPage", "AmountText"), std::vector<std::string>{"5 USDT"});
  EXPECT_EQ(Rows("WithdrawPage", "WalletText"), std::vector<std::string>{to.substr(0, 2) + "...." + to.substr(38)});
}

}  // namespace
}  // namespace kestrova::testing
