// The wallet scene pointed at a scripted server that also plays the QR-code image service.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/api_common.h"
#include "backend/wallet_address.h"
#include "platform/core/image_decode.h"
#include "platform/qr.h"
#include "scenes/Scenes.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {

inline constexpr const char* kWalletApi = "/kestrova/wallet_address_api.php";
inline constexpr const char* kNotify = "/kestrova/notify_deposit.php";
inline constexpr const char* kWithdraw = "/kestrova/request_withdraw.php";
inline constexpr const char* kPending = "/kestrova/get_latest_pending_transactions.php";
inline constexpr const char* kHistory = "/kestrova/get_history.php";
inline constexpr const char* kQr = "/qr/v1/create-qr-code/";
inline constexpr const char* kProfile = "/kestrova/get_user_data.php";
inline constexpr const char* kEmail = "ann@example.com";
inline constexpr const char* kLid = "L-42";

inline const std::string kPopup = "Canvas/DepositPopup/";
inline const std::string kWithdrawPopup = "Canvas/WithdrawPopup/";

class WalletScreenTest : public AppFixture {
 protected:
  WalletScreenTest() {
    UseBackend(server.base());
    settings.qr_service_url = server.base() + "qr/";
    Answer("POST", kPending, Reply::Json(R"({"status":"success","deposit":null,"withdraw":null})"));
  }

  void SignIn() {
    prefs().SetString("email", kEmail);
    prefs().SetString("lid", kLid);
  }
  void Enable(int deposit = 1, int withdraw = 1) {
    prefs().SetInt("deposit_enabled", deposit);
    prefs().SetInt("withdraw_enabled", withdraw);
  }
  // The wallet scene with its first requests answered.
  void Open() {
    LoadScene("wallletScene");
    ASSERT_TRUE(Settle());
  }

  // Every later request of the route gets this reply.
  void Answer(const std::string& method, const std::string& path, Reply reply) {
    server.On(method, path, [reply](const RecordedRequest&) { return reply; });
  }

  // The profile refresh answers with a balance of 7.25.
  void AnswerProfile() {
    Answer("POST", kProfile,
           Reply::Json(R"({"status":"success","balance":7.25,"ticket":3,"ref_code":"R","lid":"L-42","api_key":"k"})"));
  }
  std::string Balance() const { return TextOf("Canvas/Header/BalanceText"); }

  // Opens the withdraw form with the screen's button, fills it and presses its submit button.
  void SubmitWithdrawal(const std::string& amount, const std::string& wallet) {
    ASSERT_TRUE(Press("Canvas/WithdrawButton"));
    Step();
    Get<InputField>(kWithdrawPopup + "AmountInput")->SetText(amount);
    Get<InputField>(kWithdrawPopup + "AddressInput")->SetText(wallet);
    ASSERT_TRUE(Press(kWithdrawPopup + "SubmitButton"));
  }
  // Lets the held replies go, waits for them and returns the Unix second they arrived in.
  int64_t ReleaseHeld() {
    server.Release();
    EXPECT_TRUE(Settle());
    return clock.UtcMicros() / 1000000;
  }

  // The QR service answers with the image of whatever it is asked for.
  void ServeQrCodes() {
    server.On("GET", kQr, [](const RecordedRequest& r) {
      std::string data;
      for (const auto& [k, v] : r.query)
        if (k == "data") data = v;
      auto png = backend::QrPng(data, 200, 200);
      if (!png) return Reply::Text("bad", 400);
      Reply reply;
      reply.body = *png;
      reply.contentType = "image/png";
      return reply;
    });
  }
  static Reply QrOf(const std::string& text) {
    Reply reply;
    reply.body = *backend::QrPng(text, 200, 200);
    reply.contentType = "image/png";
    return reply;
  }

  std::string QrFile() const { return dataDir + "/wallet_qr.png"; }
  void WriteQrFile(const std::string& bytes) const { std::ofstream(QrFile(), std::ios::binary) << bytes; }
  // What the cached file encodes; "" when it is missing or holds no QR code.
  std::string QrFileText() const {
    std::ifstream in(QrFile(), std::ios::binary);
    if (!in) return "";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedImage image = DecodeImage(bytes);
    if (!image.texture) return "";
    auto codes = DecodeQrCodes(*image.texture);
    return codes.size() == 1 ? codes[0] : "";
  }
  // What the shown QR image encodes; "" when none is shown.
  std::string ShownQrText() const {
    if (!Shown(kPopup + "QrFrame/QrImage")) return "";
    RawImage* image = Get<RawImage>(kPopup + "QrFrame/QrImage");
    if (!image || !image->texture) return "";
    auto codes = DecodeQrCodes(*image->texture);
    return codes.size() == 1 ? codes[0] : "";
  }
  bool HasLine(LogLevel level, const std::string& prefix) const {
    for (const auto& l : logs())
      if (l.level == level && l.text.starts_with(prefix)) return true;
    return false;
  }

  ScriptServer server;
};

}  // namespace kestrova::testing
