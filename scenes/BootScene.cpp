#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/startup/SettingsManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

GameObject* BootPanel(Engine& e, GameObject* canvas, const std::string& name, const std::string& title,
                      const std::string& message, Text** messageLabel = nullptr) {
  GameObject* panel = Panel(e, canvas, name, {30, 260, 480, 440}, palette::kPanel);
  Label(e, panel, "Title", title, {20, 30, 440, 60}, 32, palette::kAccent, FontStyle::Bold);
  Text* text = Label(e, panel, "Message", message, {20, 110, 440, 160}, 22, palette::kText);
  if (messageLabel) *messageLabel = text;
  panel->SetActive(false);
  return panel;
}

}  // namespace

void BuildBootScene(Engine& e) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
  Label(e, canvas, "Logo", "Kestrova", {0, 300, kWidth, 90}, 64, palette::kAccent, FontStyle::Bold);
  Label(e, canvas, "Tagline", "Play, earn tickets, win prizes", {0, 390, kWidth, 40}, 22, palette::kMuted);
  Label(e, canvas, "Loading", "Loading…", {0, 700, kWidth, 40}, 22, palette::kMuted);

  auto* manager = Node(e, canvas, "SettingsManager", {})->AddComponent<SettingsManager>();

  Text* maintenanceText = nullptr;
  GameObject* maintenance = BootPanel(e, canvas, "MaintenancePanel", "Maintenance",
                                      "We are currently undergoing maintenance. Please check back later.",
                                      &maintenanceText);
  MakeButton(e, maintenance, "WebsiteButton", "Visit website", {120, 330, 240, 64})->onClick.Bind([manager] {
    manager->OnOpenWebsiteButtonClicked2();
  });

  GameObject* error = BootPanel(e, canvas, "ErrorPanel", "Something went wrong",
                                "We could not check your account. Please try again later.");
  MakeButton(e, error, "ResetButton", "Reset app data", {120, 330, 240, 64}, palette::kDanger)->onClick.Bind([manager] {
    manager->deletePrefs();
  });

  GameObject* banned = BootPanel(e, canvas, "BannedPanel", "Account suspended",
                                 "This account has been banned and can no longer use Kestrova.");

  GameObject* update = BootPanel(e, canvas, "UpdatePanel", "Update required",
                                 "A new version of Kestrova is available. Please update to continue.");
  MakeButton(e, update, "StoreButton", "Update", {120, 330, 240, 64})->onClick.Bind([manager] {
    manager->OnOpenWebsiteButtonClicked();
  });

  // Tapping the footer shows the app's version.
  Button* versionButton = MakeButton(e, canvas, "VersionButton", "", {170, 900, 200, 40}, palette::kBackground);
  Text* versionLabel = ButtonLabel(versionButton);
  versionLabel->text = "ⓘ";
  versionLabel->fontSize = 18;
  versionLabel->color = palette::kMuted;
  versionButton->onClick.Bind([manager, versionLabel] { manager->SetVersionText(versionLabel); });

  manager->maintenancePanel = maintenance;
  manager->errorPanel = error;
  manager->bannedPanel = banned;
  manager->updatePanel = update;
  manager->maintenanceText = maintenanceText;

  AddConnectivityPanel(e, canvas);

  // Kept across scenes from here on, so they exist before any screen reports or gates.
  Node(e, nullptr, "MissionReporter", {})->AddComponent<MissionReporter>();
  Node(e, nullptr, "InterstitialAdManager", {})->AddComponent<InterstitialAdManager>();
  AddBackgroundServices(e);
}

}  // namespace kestrova::scenes
