/*
 * Builds the first screen: a logo with a loading line, hidden panels for the states that stop the
 * app from continuing, and the objects that outlive the scene. The SettingsManager is created
 * first because the button handlers capture it; once the panels exist they are handed to it, and
 * the buttons call back into it. Every blocking panel, the connectivity one included, also gets an
 * ExclusivePanel that shares the loading label.
 */
#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/missions/referrertest.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/startup/ExclusivePanel.h"
#include "Scripts/startup/SettingsManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

// Makes a hidden panel with a title and a message. Child rectangles are relative to the panel, and
// the message ends at y 270 of 440, which leaves room for the buttons that callers add at y 330.
// Pass `messageLabel` only when the message must be changed later.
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
  GameObject* loading = &Label(e, canvas, "Loading", "Loading…", {0, 700, kWidth, 40}, 22, palette::kMuted)->gameObject();

  auto* manager = Node(e, canvas, "SettingsManager", {})->AddComponent<SettingsManager>();

  Text* maintenanceText = nullptr;
  GameObject* maintenance = BootPanel(e, canvas, "MaintenancePanel", "Maintenance",
                                      "We are currently undergoing maintenance. Please check back later.",
                                      &maintenanceText);
  // This button and the store button below use two handlers whose names differ only in the final
  // 2; they are separate calls, so keep each with its button.
  MakeButton(e, maintenance, "WebsiteButton", "Visit website", {120, 330, 240, 64})->onClick.Bind([manager] {
    manager->OnOpenWebsiteButtonClicked2();
  });

  GameObject* error = BootPanel(e, canvas, "ErrorPanel", "Something went wrong",
                                "We could not check your account. Please try again later.");
  // Erasing the session cannot be undone (the password was shown once, at registration), so the
  // reset asks first.
  GameObject* confirm = Panel(e, canvas, "ConfirmResetPanel", {0, 0, kWidth, kHeight}, palette::kDimmer, false);
  GameObject* confirmBox = Panel(e, confirm, "Box", {30, 300, 480, 360}, palette::kPanel);
  Label(e, confirmBox, "Title", "Reset app data?", {20, 24, 440, 50}, 30, palette::kAccent, FontStyle::Bold);
  Label(e, confirmBox, "Message",
        "This signs you out and erases everything the app keeps on this device. To sign in again you need "
        "your password, which was shown only once, when you registered.",
        {20, 84, 440, 170}, 20, palette::kText);
  MakeButton(e, confirmBox, "CancelButton", "Cancel", {20, 272, 210, 64}, palette::kSecondary)->onClick.Bind([confirm] {
    confirm->SetActive(false);
  });
  MakeButton(e, confirmBox, "ConfirmButton", "Reset", {250, 272, 210, 64}, palette::kDanger)->onClick.Bind(
      [manager, confirm] {
        // The only place in this scene that erases anything; Cancel just hides the dialog.
        manager->deletePrefs();
        confirm->SetActive(false);
      });
  // Only opens the confirmation, which is why `confirm` has to be built before this button
  // although it belongs to the error panel.
  MakeButton(e, error, "ResetButton", "Reset app data", {120, 330, 240, 64}, palette::kDanger)->onClick.Bind([confirm] {
    confirm->SetActive(true);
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
  // The button is made with an empty caption, and the symbol is set here together with its own
  // size and colour. The handler receives this same label, so the version text goes where the
  // symbol was.
  versionLabel->text = "ⓘ";
  versionLabel->fontSize = 18;
  versionLabel->color = palette::kMuted;
  versionButton->onClick.Bind([manager, versionLabel] { manager->SetVersionText(versionLabel); });

  // The manager's fields are filled only now, after the panels exist, so nothing that runs while
  // the component is being added may rely on them.
  manager->maintenancePanel = maintenance;
  manager->errorPanel = error;
  manager->bannedPanel = banned;
  manager->updatePanel = update;
  manager->maintenanceText = maintenanceText;
  manager->statusText = loading->GetComponent<Text>();

  // One panel at a time, the no-internet panel above the others; "Loading…" goes once any shows.
  GameObject* offline = AddConnectivityPanel(e, canvas);
  // `confirm` is left out on purpose: it opens while the error panel is showing, so it must not
  // compete with it. A new blocking panel has to be added to this list.
  for (GameObject* panel : {maintenance, error, banned, update, offline}) {
    auto* exclusive = panel->AddComponent<ExclusivePanel>();
    exclusive->rank = panel == offline ? 1 : 0;
    exclusive->waitingLabel = loading;
  }
  // The referral code this install came with, read once from the store's install referrer.
  Node(e, canvas, "InstallReferrer", {})->AddComponent<referrertest>();

  // Kept across scenes from here on, so they exist before any screen reports or gates.
  Node(e, nullptr, "MissionReporter", {})->AddComponent<MissionReporter>();
  // A null parent makes this a root object instead of a child of the canvas.
  Node(e, nullptr, "InterstitialAdManager", {})->AddComponent<InterstitialAdManager>();
  AddBackgroundServices(e);
}

}  // namespace kestrova::scenes
