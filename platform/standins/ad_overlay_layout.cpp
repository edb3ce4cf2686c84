#include "platform/standins/ad_overlay_layout.h"

#include "platform/engine.h"

namespace kestrova {

namespace {

void Place(GameObject* root, const char* path, UiRect r) {
  if (GameObject* go = root->FindChild(path)) go->rect = r;
}

}  // namespace

UiRect AdOverlayScreen(bool landscape) {
  return landscape ? UiRect{0, 0, kReferenceLong, kReferenceShort} : UiRect{0, 0, kReferenceShort, kReferenceLong};
}

void LayOutAdOverlay(GameObject* root, bool landscape) {
  if (!root) return;
  const UiRect screen = AdOverlayScreen(landscape);
  root->rect = screen;
  const float w = screen.w;
  // The title, the subtitle and a rewarded ad's countdown and hint stack as one block around
  // the middle of the screen.
  const float top = screen.h / 2 - 120;
  Place(root, "Title", {0, top, w, 90});
  Place(root, "Subtitle", {0, top + 100, w, 40});
  Place(root, "RewardCountdown", {0, top + 170, w, 50});
  Place(root, "RewardHint", {20, top + 230, w - 40, 32});
  Place(root, "CloseButton", {w - 140, 30, 120, 56});
  Place(root, "CloseButton/Text", {0, 0, 120, 56});
}

}  // namespace kestrova
