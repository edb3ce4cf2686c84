// Where the parts of the ads stand-in's full-screen overlay sit: the overlay fills the reference
// screen of the engine's orientation (540 x 960 portrait, 960 x 540 landscape), with its title
// block centred and its Close button at the top right, so that a landscape scene under it is
// covered whole.
#pragma once

#include "platform/input.h"
#include "platform/ui.h"

namespace kestrova {

class GameObject;

// The whole reference screen in the given orientation.
UiRect AdOverlayScreen(bool landscape);

// Lays out the overlay `root` and the parts it holds (Title, Subtitle, CloseButton with its
// Text, RewardCountdown, RewardHint) for the screen; a part that is absent is skipped.
void LayOutAdOverlay(GameObject* root, bool landscape);

}  // namespace kestrova
