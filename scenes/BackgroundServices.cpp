// What the first scene starts for the whole run: the background music and the notification
// schedule with the notification permission request.
#include "Scripts/feedback/MusicClips.h"
#include "Scripts/feedback/MusicManager.h"
#include "Scripts/notifications/NotificationManager.h"
#include "Scripts/notifications/NotificationPermission.h"
#include "Scripts/notifications/NotificationPermissionManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

void AddBackgroundServices(Engine& e) {
  auto* music = Node(e, nullptr, "MusicManager", {})->AddComponent<MusicManager>();
  music->mainMenuMusic = MusicClips::MainMenu();
  music->flappyGameMusic = MusicClips::FlappyGame();
  // Once per run: the boot scene is not loaded again, so managers do not pile up.
  Node(e, nullptr, "NotificationManager", {})->AddComponent<NotificationManager>();
  Node(e, nullptr, "NotificationPermission", {})->AddComponent<NotificationPermission>();
}

void AddNotificationPermissionRequest(Engine& e) {
  Node(e, nullptr, "NotificationPermissionManager", {})->AddComponent<NotificationPermissionManager>();
}

}  // namespace kestrova::scenes
