/*
 * Sets the engine's screen orientation once, when the component awakes.
 */
#include "Scripts/miniGame1/LandscapeOrientation.h"

namespace kestrova {

void LandscapeOrientation::Awake() { engine().set_orientation(ScreenOrientation::LandscapeLeft); }

}  // namespace kestrova
