/*
 * Runs the start-up checks as a chain, each step started by the one before: connectivity, app
 * version, settings, then a ban check for a stored user. A step that fails or finds a block ends
 * the chain; otherwise it ends in loading infoScene or MainScene. The settings are also written to
 * the preference store. The auto-login report runs beside the chain, and its result is only
 * logged.
 */
#include "Scripts/startup/SettingsManager.h"

#include <algorithm>

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/culture.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

constexpr double kVersionTimeoutSeconds = 10;

// On exactly when the member's text, trimmed and lower-cased, is "true".
bool FlagOn(const Json* member) { return member && ToLowerInvariant(Trim(JsonNodeText(*member))) == "true"; }

std::string MemberText(const Json* member) { return member ? JsonNodeText(*member) : std::string(); }

}  // namespace

SettingsManager::SettingsManager()
    : isBannedUrl(BackendUrl("isBanned.php")),
      apiUrl(BackendUrl("get_settings.php")),
      autoLoginUrl(BackendUrl("auto_login_log.php")) {}

void SettingsManager::Start() {
  Prefs().DeleteKey("firstLaunch");
  Prefs().Save();
  if (!InternetChecker::HasInternet()) {
    LogWarning("İnternet bağlantısı yok, API çağrısı yapılmayacak.");
    return;
  }
  StartCoroutine(CheckAppVersion());
}

Task SettingsManager::CheckAppVersion() {
  const std::string current = Device().AppVersion();
  HttpRequest request = BackendGet(BackendUrl("version.txt"), /*withAppKey=*/false);
  request.timeoutSeconds = kVersionTimeoutSeconds;
  HttpResponse reply = co_await SendRequest(std::move(request));
  if (!reply.success) {
    LogWarning("Versiyon kontrolü yapılamadı: " + reply.error);
    // Without an answer the versions can't be compared, so the chain stops here with the
    // maintenance panel.
    SetShown(maintenancePanel, true);
    co_return;
  }
  std::string latest = Trim(reply.body);
  // Carriage returns are removed wherever they stand, since one left in the text would make the
  // comparison below fail.
  std::erase(latest, '\r');
  LogInfo("Current: " + current + " | Latest: " + latest);
  // The test is for equality, not order: with 1.2 installed, a published 1.1 shows the update
  // panel just as 1.3 does.
  if (EqualsIgnoreCase(current, latest)) {
    LogInfo("Uygulama güncel.");
    ProceedAfterUpdateCheck();
  } else {
    SetShown(updatePanel, true);
  }
}

void SettingsManager::ProceedAfterUpdateCheck() {
  // Only a stored user is reported. The task isn't awaited, so a slow or failed report doesn't
  // hold up the settings.
  if (Prefs().HasKey("email") && Prefs().HasKey("lid"))
    StartCoroutine(SendAutoLoginLog(Prefs().GetString("email"), Prefs().GetString("lid")));
  StartCoroutine(UpdateSettingsAndCache());
}

Task SettingsManager::SendAutoLoginLog(std::string email, std::string lid) {
  Form form;
  form.Add("email", email).Add("lid", lid);
  HttpResponse reply = co_await SendRequest(BackendPostForm(autoLoginUrl, form));
  if (reply.success)
    LogInfo("✅ Auto login log sent: " + reply.body);
  else
    LogWarning("❌ Auto login log failed: " + reply.error);
}

Task SettingsManager::UpdateSettingsAndCache() {
  HttpResponse reply = co_await SendRequest(BackendGet(apiUrl));
  if (!reply.success) {
    LogError("Settings fetch failed: " + reply.error);
    if (statusText) statusText->text = "Settings fetch failed: " + reply.error;
    co_return;
  }
  auto root = ParseJson(reply.body);
  if (!root) co_return;
  const Json* status = JsonMember(*root, "status");
  if (!status || !status->is_string() || status->get<std::string>() != "success") co_return;

  // Used when the reply has no "settings" member: each lookup below then finds nothing, which
  // gives flags that are off and empty messages.
  static const Json kNoSettings = Json::object();
  const Json* found = JsonMember(*root, "settings");
  const Json& settings = found ? *found : kNoSettings;
  depositDisabledMessage_ = MemberText(JsonMember(settings, "deposit_disabled_message"));
  withdrawDisabledMessage_ = MemberText(JsonMember(settings, "withdraw_disabled_message"));
  maintenanceMessage_ = MemberText(JsonMember(settings, "maintenance_message"));
  isDepositEnabled_ = FlagOn(JsonMember(settings, "deposit_enabled"));
  isWithdrawEnabled_ = FlagOn(JsonMember(settings, "withdraw_enabled"));
  isMaintenanceMode_ = FlagOn(JsonMember(settings, "maintenance_mode"));

  // Stored before the maintenance test, so the cached values are current even when start-up stops
  // there.
  Prefs().SetInt("deposit_enabled", isDepositEnabled_ ? 1 : 0);
  Prefs().SetInt("withdraw_enabled", isWithdrawEnabled_ ? 1 : 0);
  Prefs().SetInt("maintenance_mode", isMaintenanceMode_ ? 1 : 0);
  Prefs().SetString("deposit_disabled_message", depositDisabledMessage_);
  Prefs().SetString("withdraw_disabled_message", withdrawDisabledMessage_);
  Prefs().SetString("maintenance_message", maintenanceMessage_);
  Prefs().Save();
  LogInfo("Settings updated & cached.");

  if (isMaintenanceMode_) {
    // Maintenance ends start-up whether or not these two widgets are set; they are only written
    // together.
    if (maintenancePanel && maintenanceText) {
      maintenancePanel->SetActive(true);
      maintenanceText->text = maintenanceMessage_;
    }
    co_return;
  }
  Invoke("LoadNextScene", delayInSeconds, [this] { LoadNextScene(); });
}

void SettingsManager::LoadNextScene() {
  // Without both keys there is no stored user to ask about, so the ban check is skipped.
  if (!Prefs().HasKey("email") || !Prefs().HasKey("lid")) {
    engine().LoadSceneAsync("infoScene");
    return;
  }
  StartCoroutine(CheckIfBanned(Prefs().GetString("email"), Prefs().GetString("lid")));
}

Task SettingsManager::CheckIfBanned(std::string, std::string) {
  // The values stored now are sent, not the arguments.
  Form form;
  form.Add("email", Prefs().GetString("email")).Add("lid", Prefs().GetString("lid")).Add("app_version", Device().AppVersion());
  HttpResponse reply = co_await SendRequest(BackendPostForm(isBannedUrl, form));
  if (!reply.success) {
    LogError("Ban check failed: " + reply.error);
    SetShown(errorPanel, true);
    co_return;
  }
  auto root = ParseJson(reply.body);
  if (!root) co_return;
  const Json* status = JsonMember(*root, "status");
  // Only the text "banned" blocks the user; a JSON reply with another status goes on to MainScene.
  if (status && JsonNodeText(*status) == "banned") {
    LogWarning("❌ User is banned. App will not continue.");
    SetShown(bannedPanel, true);
    // The whole store is emptied, email and lid included, so a later LoadNextScene finds no stored
    // user and opens infoScene.
    Prefs().DeleteAll();
    Prefs().Save();
    co_return;
  }
  engine().LoadSceneAsync("MainScene");
}

void SettingsManager::OnOpenWebsiteButtonClicked() { Device().OpenURL(Settings().store_url); }

void SettingsManager::OnOpenWebsiteButtonClicked2() { Device().OpenURL(Settings().website_url); }

void SettingsManager::SetVersionText(Text* versionLabel) {
  if (versionLabel) versionLabel->text = "v" + Device().AppVersion();
}

void SettingsManager::deletePrefs() { Prefs().DeleteAll(); }

}  // namespace kestrova
