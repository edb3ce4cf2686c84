/*
 * Gets the user's deposit address and shows it with a matching QR code. Opening the popup reuses
 * the address in the preference store or asks the server for one, then takes the QR image from a
 * local file or the QR service. Either image is decoded and must encode exactly the current
 * address before ShowQr displays it. The file is only a cache: a bad one is deleted and downloaded
 * again, and a failed save still leaves the image on screen.
 */
#include "Scripts/wallet/DepositManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/wallet/DepositNotifier.h"
#include "Scripts/wallet/WalletFormats.h"
#include "platform/core/image_decode.h"
#include "platform/core/image_encode.h"
#include "platform/log.h"
#include "platform/qr.h"
#include "platform/services.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Written beside the target and renamed over it, so the file is complete or absent.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string partial = path + ".partial";
  {
    // The inner block closes the stream before the rename, so buffered bytes have been handed over
    // and this stream no longer holds the file open.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(partial, path, ec);
  if (ec) fs::remove(partial, ec);
  return !ec;
}

// The error code overload keeps a missing or undeletable file from throwing; the result is ignored
// because callers go on either way.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

DepositManager::DepositManager() : backendUrl(BackendUrl("wallet_address_api.php")) {}

// Trailing slashes of the setting are dropped so the path joins with exactly one; the address is
// escaped because it goes into the query string.
std::string DepositManager::QrUrl(const std::string& walletAddress) {
  std::string base = Settings().qr_service_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/v1/create-qr-code/?size=200x200&data=" + wallet::EscapeQrData(walletAddress);
}

std::string DepositManager::QrPath() const { return (fs::path(Device().DataFolder()) / qrFileName).string(); }

void DepositManager::SetAddressControls(bool shown) {
  SetShown(addressPanel, shown);
  if (copyButton) copyButton->gameObject().SetActive(shown);
  if (notifyButton) {
    // A notice button that is counting down (or turned off) stays locked.
    auto* notifier = notifyButton->gameObject().GetComponent<DepositNotifier>();
    // With shown true and a locked notifier this gives false; without a DepositNotifier it simply
    // follows shown.
    notifyButton->interactable = shown && !(notifier && notifier->locked());
  }
}

void DepositManager::OpenDepositPopup() {
  SetShown(depositPopup, true);
  email = Prefs().GetString("email", "");
  lid = Prefs().GetString("lid", "");
  if (email.empty() || lid.empty()) {
    SetText(statusText, "Kullanıcı bilgileri eksik.");
    LogError("Email veya LID boş.");
    return;
  }
  if (Prefs().HasKey(walletAddressKey)) {
    const std::string address = Prefs().GetString(walletAddressKey, "");
    SetText(statusText, "");
    if (addressInputField) addressInputField->SetText(address);
    SetAddressControls(true);
    LoadQrFromFileOrDownload(address);
    return;
  }
  SetText(statusText, "Please wait, your personal deposit address is being generated...");
  // Hides the controls and any earlier QR code, so nothing old can be copied or scanned while the
  // request runs.
  SetAddressControls(false);
  if (qrImage) qrImage->gameObject().SetActive(false);
  StartCoroutine(RequestWalletAddress());
}

Task DepositManager::RequestWalletAddress() {
  Form form;
  form.Add("email", email).Add("lid", lid);
  HttpResponse reply = co_await SendRequest(BackendPostForm(backendUrl, form));
  if (!reply.success) {
    SetText(statusText, "Failed to get wallet address. Please try again later.");
    LogError(reply.error);
    co_return;
  }
  auto response = ReadRecord<WalletResponse>(reply.body);
  if (!response) {
    LogError("Wallet address: the reply is not a JSON object");
    co_return;
  }
  // Nothing is stored in this case, so the next opening asks the server again.
  if (response->wallet_address.empty()) {
    SetText(statusText, response->message);
    co_return;
  }
  SetText(statusText, "");
  if (addressInputField) addressInputField->SetText(response->wallet_address);
  SetAddressControls(true);
  // Stored before the QR download starts, so a failed download does not cost the user the address.
  Prefs().SetString(walletAddressKey, response->wallet_address);
  Prefs().Save();
  // A file from before belongs to no address we know: it goes before the fresh download.
  RemoveFile(QrPath());
  StartCoroutine(DownloadAndSaveQrCode(response->wallet_address));
}

void DepositManager::LoadQrFromFileOrDownload(const std::string& walletAddress) {
  const std::string path = QrPath();
  std::error_code ec;
  if (fs::exists(path, ec))
    StartCoroutine(LoadQrFromFile(path, walletAddress));
  else
    StartCoroutine(DownloadAndSaveQrCode(walletAddress));
}

// Both failure paths delete the file and hand over to the download, which never comes back here,
// so a bad file cannot cause a loop.
Task DepositManager::LoadQrFromFile(std::string path, std::string walletAddress) {
  auto bytes = ReadFile(path);
  DecodedImage image = bytes ? DecodeImage(*bytes, "wallet_qr") : DecodedImage{nullptr, "unreadable file"};
  if (!image.texture) {
    LogWarning("QR image loading from file failed");
    RemoveFile(path);
    StartCoroutine(DownloadAndSaveQrCode(walletAddress));
    co_return;
  }
  // The file path does not depend on the address, so a readable image may still belong to another
  // one.
  if (!QrEncodesExactly(*image.texture, walletAddress)) {
    LogWarning("QR image file does not encode the wallet address; downloading it again");
    RemoveFile(path);
    StartCoroutine(DownloadAndSaveQrCode(walletAddress));
    co_return;
  }
  ShowQr(image.texture);
  co_await NextFrame{};
}

void DepositManager::ShowQr(std::shared_ptr<Texture> texture) {
  if (!qrImage) return;
  qrImage->texture = std::move(texture);
  qrImage->gameObject().SetActive(true);
}

// Takes the address by value: the coroutine keeps its own copy across the wait, while the caller
// and its reply may be gone.
Task DepositManager::DownloadAndSaveQrCode(std::string walletAddress) {
  HttpRequest request;
  request.method = "GET";
  request.url = QrUrl(walletAddress);
  HttpResponse reply = co_await SendRequest(std::move(request));
  if (!reply.success) {
    LogWarning("QR kod yüklenemedi: " + reply.error);
    SetText(statusText, kQrUnavailableText);
    co_return;
  }
  DecodedImage image = DecodeImage(reply.body, "wallet_qr");
  if (!image.texture) {
    LogWarning("QR kod yüklenemedi: " + image.error);
    SetText(statusText, kQrUnverifiedText);
    co_return;
  }
  // Checked before display, because a code for another address would send the deposit elsewhere.
  if (!QrEncodesExactly(*image.texture, walletAddress)) {
    LogWarning("The downloaded QR code does not encode the wallet address; it is not shown");
    SetText(statusText, kQrUnverifiedText);
    co_return;
  }
  ShowQr(image.texture);
  // Saves a PNG made from the decoded texture, not the received bytes; LoadQrFromFile checks it
  // again when it is next loaded.
  const std::string png = EncodePng(*image.texture);
  if (png.empty()) {
    LogWarning("Failed to encode QR texture to PNG");
    co_return;
  }
  const std::string path = QrPath();
  if (WriteFileAtomically(path, png))
    LogInfo("QR image saved to " + path);
  else
    LogWarning("QR image could not be saved to " + path);
}

void DepositManager::CopyAddressToClipboard() {
  // Without an address field the clipboard is set to an empty string.
  const std::string text = addressInputField ? addressInputField->text() : std::string();
  Device().SetClipboard(text);
  LogInfo("Address copied: " + text);
}

}  // namespace kestrova
