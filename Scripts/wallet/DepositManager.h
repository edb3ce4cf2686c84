// The deposit popup: the user's personal deposit address, issued once by the backend and then
// kept, shown with its QR image and copied to the clipboard on request. The QR image comes from
// the QR-code image service and is cached as "wallet_qr.png" in the data folder; every image,
// downloaded or cached, is read back with the platform's QR reader and shown only when it encodes
// exactly the address on screen.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class DepositManager : public Component {
 public:
  struct WalletResponse {
    std::string wallet_address;
    std::string message;

    static void ReadFrom(const Json& j, WalletResponse& r) {
      ReadField(j, "wallet_address", r.wallet_address);
      ReadField(j, "message", r.message);
    }
  };

  // Shown in place of a QR image that does not encode the address.
  static constexpr const char* kQrUnverifiedText =
      "The QR code could not be verified. Please copy the address instead.";
  // Shown when the QR image could not be fetched.
  static constexpr const char* kQrUnavailableText = "The QR code could not be loaded. Please copy the address instead.";

  DepositManager();

  Ref<GameObject> depositPopup;
  Ref<Text> statusText;
  Ref<InputField> addressInputField;
  Ref<GameObject> addressPanel;
  Ref<Button> copyButton;
  Ref<Button> notifyButton;
  Ref<RawImage> qrImage;

 private:
  const std::string backendUrl;
  const std::string walletAddressKey = "wallet_address";
  const std::string qrFileName = "wallet_qr.png";
  std::string email;
  std::string lid;

 public:
  void OpenDepositPopup();
  void CopyAddressToClipboard();

  // The QR service's address for `walletAddress` (query escaped).
  static std::string QrUrl(const std::string& walletAddress);
  std::string QrPath() const;

 private:
  Task RequestWalletAddress();
  void LoadQrFromFileOrDownload(const std::string& walletAddress);
  // Shows the file when it decodes to `walletAddress`; otherwise deletes it and downloads anew.
  Task LoadQrFromFile(std::string path, std::string walletAddress);
  Task DownloadAndSaveQrCode(std::string walletAddress);
  void SetAddressControls(bool shown);
  void ShowQr(std::shared_ptr<Texture> texture);
};

}  // namespace kestrova
