// The wallet's gates and the deposit popup: the session and address flow, the QR image, its cache
// file bound to the address, and copying.
#include "Scripts/wallet/DepositManager.h"
#include "platform/core/image_encode.h"
#include "tests/wallet/wallet_screen.h"

namespace kestrova::testing {
namespace {

class DepositTest : public WalletScreenTest {};

std::string BlankPng() {
  Texture t;
  t.width = t.height = 200;
  t.rgba.assign(200 * 200 * 4, 255);
  return EncodePng(t);
}

TEST_F(DepositTest, GatesFollowTheCachedSettings) {
  struct Case {
    const char* what;
    std::optional<int> deposit, withdraw;
    bool depositOn, withdrawOn;
    const char* depositText;
    const char* withdrawText;
  } cases[] = {
      {"nothing cached", std::nullopt, std::nullopt, false, false, "Deposits are temporarily disabled.",
       "Withdrawals are currently unavailable."},
      {"deposit only", 1, 0, true, false, "", "Withdrawals paused."},
      {"both", 1, 1, true, true, "", ""},
      {"a value of 2 leaves the label alone", 2, 2, false, false, "", ""},
      {"both off", 0, 0, false, false, "Deposits paused.", "Withdrawals paused."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    if (c.deposit) {
      prefs().SetInt("deposit_enabled", *c.deposit);
      prefs().SetString("deposit_disabled_message", "Deposits paused.");
    }
    if (c.withdraw) {
      prefs().SetInt("withdraw_enabled", *c.withdraw);
      prefs().SetString("withdraw_disabled_message", "Withdrawals paused.");
    }
    Open();
    EXPECT_EQ(Get<Button>("Canvas/DepositButton")->interactable, c.depositOn);
    EXPECT_EQ(Get<Button>("Canvas/WithdrawButton")->interactable, c.withdrawOn);
    EXPECT_EQ(TextOf("Canvas/DepositText"), c.depositText);
    EXPECT_EQ(TextOf("Canvas/WithdrawText"), c.withdrawText);
  }
}

TEST_F(DepositTest, WithoutASessionNothingIsAsked) {
  Enable();
  Open();
  ASSERT_TRUE(Press("Canvas/DepositButton"));
  EXPECT_TRUE(Shown("Canvas/DepositPopup"));
  EXPECT_EQ(TextOf(kPopup + "StatusText"), "Kullanıcı bilgileri eksik.");
  EXPECT_TRUE(Logged(LogLevel::Error, "Email veya LID boş."));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kWalletApi).empty());
}

TEST_F(DepositTest, TheFirstOpeningAsksForTheAddressAndSavesItsVerifiedQr) {
  const std::string address = backend::NewWalletAddress();
  SignIn();
  Enable();
  ServeQrCodes();
  server.On("POST", kWalletApi, Reply::Held(Reply::Json(R"({"status":"success","wallet_address":")" + address + R"(","message":""})")));
  Open();
  ASSERT_TRUE(Press("Canvas/DepositButton"));
  EXPECT_EQ(TextOf(kPopup + "StatusText"), "Please wait, your personal deposit address is being generated...");
  EXPECT_FALSE(Shown(kPopup + "AddressPanel"));
  EXPECT_FALSE(Shown(kPopup + "CopyButton"));
  EXPECT_FALSE(Shown(kPopup + "QrFrame/QrImage"));
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  server.Release();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Settle());

  auto asked = server.RequestsTo(kWalletApi);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].FieldNames(), (std::vector<std::string>{"email", "lid"}));
  EXPECT_EQ(asked[0].Field("lid"), kLid);
  EXPECT_EQ(asked[0].Header("X-Auth-Key"), settings.app_key);
  EXPECT_EQ(TextOf(kPopup + "StatusText"), "");
  EXPECT_EQ(TextOf(kPopup + "AddressPanel/AddressInput"), address);
  EXPECT_TRUE(Shown(kPopup + "CopyButton"));
  EXPECT_TRUE(Get<Button>(kPopup + "NotifyButton")->interactable);
  EXPECT_EQ(prefs().GetString("wallet_address"), address);
  auto qr = server.RequestsTo(kQr);
  ASSERT_EQ(qr.size(), 1u);
  EXPECT_EQ(qr[0].query, (NameValues{{"size", "200x200"}, {"data", address}}));
  EXPECT_FALSE(qr[0].HasHeader("X-Auth-Key"));
  EXPECT_EQ(ShownQrText(), address);
  EXPECT_EQ(QrFileText(), address);
  EXPECT_TRUE(Logged(LogLevel::Info, "QR image saved to " + QrFile()));
}

TEST_F(DepositTest, AReplyWithoutAnAddressStoresNothing) {
  struct Case {
    const char* what;
    Reply reply;
    const char* status;
  } cases[] = {
      {"server message", Reply::Json(R"({"status":"error","wallet_address":"","message":"No address left."})"),
       "No address left."},
      {"no members", Reply::Json("{}"), ""},
      {"transfer failure", Reply::Json(R"({"message":"x"})", 500), "Failed to get wallet address. Please try again later."},
      {"not JSON", Reply::Text("<html>oops</html>"), "Please wait, your personal deposit address is being generated..."},
      {"dropped", Reply::Dropped(), "Failed to get wallet address. Please try again later."},
  };
  SignIn();
  Enable();
  ServeQrCodes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.On("POST", kWalletApi, [r = c.reply](const RecordedRequest&) { return r; });
    Open();
    ASSERT_TRUE(Press("Canvas/DepositButton"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(kPopup + "StatusText"), c.status);
    EXPECT_FALSE(prefs().HasKey("wallet_address"));
    EXPECT_FALSE(Shown(kPopup + "AddressPanel"));
    EXPECT_FALSE(Get<Button>(kPopup + "NotifyButton")->interactable);
    EXPECT_TRUE(server.RequestsTo(kQr).empty());
  }
}

// The cached file is shown only when it encodes the cached address; anything else is deleted and
// downloaded again. No backend request is made while the address is cached.
TEST_F(DepositTest, TheCachedQrFileIsBoundToItsAddress) {
  const std::string address = backend::NewWalletAddress();
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: no file
    size_t downloads;
  } cases[] = {
      {"file for this address", *backend::QrPng(address, 200, 200), 0},
      {"no file", std::nullopt, 1},
      {"file for another address", *backend::QrPng(backend::NewWalletAddress(), 200, 200), 1},
      {"corrupt file", std::string("\x89PNG\r\n\x1a\n garbage", 17), 1},
      {"an image without a QR code", BlankPng(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.ClearRequests();
    ServeQrCodes();
    prefs().DeleteAll();
    SignIn();
    Enable();
    prefs().SetString("wallet_address", address);
    std::filesystem::remove(QrFile());
    if (c.file) WriteQrFile(*c.file);
    Open();
    ASSERT_TRUE(Press("Canvas/DepositButton"));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(kPopup + "AddressPanel/AddressInput"), address);
    EXPECT_TRUE(server.RequestsTo(kWalletApi).empty());
    EXPECT_EQ(server.RequestsTo(kQr).size(), c.downloads);
    EXPECT_EQ(ShownQrText(), address);
    EXPECT_EQ(QrFileText(), address);
  }
}

TEST_F(DepositTest, AQrThatDoesNotEncodeTheAddressIsNeverShown) {
  const std::string address = backend::NewWalletAddress();
  struct Case {
    const char* what;
    Reply reply;
    const char* status;
  } cases[] = {
      {"another address", QrOf(backend::NewWalletAddress()), DepositManager::kQrUnverifiedText},
      {"not an image", Reply::Text("<html>busy</html>"), DepositManager::kQrUnverifiedText},
      {"service down", Reply::Text("down", 503), DepositManager::kQrUnavailableText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().DeleteAll();
    std::filesystem::remove(QrFile());
    SignIn();
    Enable();
    prefs().SetString("wallet_address", address);
    server.On("GET", kQr, [r = c.reply](const RecordedRequest&) { return r; });
    Open();
    ASSERT_TRUE(Press("Canvas/DepositButton"));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Shown(kPopup + "QrFrame/QrImage"));
    EXPECT_EQ(TextOf(kPopup + "StatusText"), c.status);
    EXPECT_FALSE(std::filesystem::exists(QrFile()));
    // The address stays usable without the image.
    EXPECT_TRUE(Shown(kPopup + "CopyButton"));
  }
  EXPECT_TRUE(HasLine(LogLevel::Warning, "QR kod yüklenemedi: "));
}

TEST_F(DepositTest, TheQrAddressJoinsTheServiceRootAndTheEscapedAddress) {
  for (const char* root : {"https://qr.example/", "https://qr.example"}) {
    settings.qr_service_url = root;
    EXPECT_EQ(DepositManager::QrUrl("a b/c"), "https://qr.example/v1/create-qr-code/?size=200x200&data=a+b%2fc");
  }
}

TEST_F(DepositTest, CopyTakesTheFieldAsItStands) {
  const std::string address = backend::NewWalletAddress();
  SignIn();
  Enable();
  ServeQrCodes();
  prefs().SetString("wallet_address", address);
  Open();
  ASSERT_TRUE(Press("Canvas/DepositButton"));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press(kPopup + "CopyButton"));
  EXPECT_EQ(device->GetClipboard(), address);
  Get<InputField>(kPopup + "AddressPanel/AddressInput")->SetText("edited");
  ASSERT_TRUE(Press(kPopup + "CopyButton"));
  EXPECT_EQ(device->GetClipboard(), "edited");
  EXPECT_TRUE(Logged(LogLevel::Info, "Address copied: edited"));
}

}  // namespace
}  // namespace kestrova::testing
