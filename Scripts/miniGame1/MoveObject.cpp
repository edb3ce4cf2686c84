/*
 * Shifts the object left each frame by speed times frame time.
 */
#include "Scripts/miniGame1/MoveObject.h"

namespace kestrova {

void MoveObject::Update() { gameObject().Translate({-moveSpeed * static_cast<float>(engine().deltaTime()), 0, 0}); }

}  // namespace kestrova
