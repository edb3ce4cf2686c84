// The countdown of the ads stand-in's full-screen rewarded ad: a line under the ad's title that
// counts the seconds to the reward and then says that it was earned, so that a person at the
// window knows whether closing the ad now still earns it.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

// "Reward in 5 s" (whole seconds, rounded up) while the countdown runs, then the earned text.
std::string RewardCountdownText(double secondsLeft, bool earned);

// Adds the countdown line ("RewardCountdown") and a hint under it ("RewardHint") to the overlay
// `root` of a rewarded ad, placed for the screen `root` covers; returns the countdown line.
Text* AddRewardCountdown(Engine& e, GameObject* root, double secondsLeft);

// Rewrites the countdown line and the hint.
void ShowRewardCountdown(GameObject* root, double secondsLeft, bool earned);

}  // namespace kestrova
