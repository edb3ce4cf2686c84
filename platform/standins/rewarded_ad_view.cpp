/*
 * Puts a reward countdown on an ad overlay and keeps it current. AddRewardCountdown creates two
 * named labels, and ShowRewardCountdown later finds them by those names, so the strings must match
 * in both. Both take the countdown's wording from RewardCountdownText.
 */
#include "platform/standins/rewarded_ad_view.h"

#include <cmath>

#include "platform/standins/ad_overlay_layout.h"

namespace kestrova {

namespace {

constexpr const char* kRunningHint = "Closing the ad now forfeits the reward.";
constexpr const char* kEarnedHint = "You can close the ad.";

}  // namespace

std::string RewardCountdownText(double secondsLeft, bool earned) {
  if (earned) return "Reward earned";
  // Rounds up, so 4.2 gives 5. The tiny subtraction keeps a rounding error from adding a second:
  // 5.0000000001 still gives 5, not 6. Zero and negative times give 0.
  long long whole = secondsLeft > 0 ? static_cast<long long>(std::ceil(secondsLeft - 1e-9)) : 0;
  return "Reward in " + std::to_string(whole) + " s";
}

Text* AddRewardCountdown(Engine& e, GameObject* root, double secondsLeft) {
  auto label = [&](const char* name, const std::string& text, UiRect r, int size, Color c) {
    GameObject* go = e.CreateObject(name, root);
    go->rect = r;
    Text* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->fontStyle = FontStyle::Bold;
    return t;
  };
  label("RewardHint", kRunningHint, {}, 20, Color::Rgb(200, 204, 220));
  Text* countdown = label("RewardCountdown", RewardCountdownText(secondsLeft, false), {}, 34, Color::Rgb(255, 184, 28));
  // Placed for the screen the overlay was laid out for.
  LayOutAdOverlay(root, root->rect.w > root->rect.h);
  return countdown;
}

// Does nothing on a null root and skips a label that is missing.
void ShowRewardCountdown(GameObject* root, double secondsLeft, bool earned) {
  if (!root) return;
  if (GameObject* c = root->FindChild("RewardCountdown"))
    if (Text* t = c->GetComponent<Text>()) t->text = RewardCountdownText(secondsLeft, earned);
  if (GameObject* h = root->FindChild("RewardHint"))
    if (Text* t = h->GetComponent<Text>()) t->text = earned ? kEarnedHint : kRunningHint;
}

}  // namespace kestrova
