/*
 * Restarts a single hide timer whenever the component is enabled.
 */
#include "Scripts/miniGame1/AutoDisable.h"

namespace kestrova {

void AutoDisable::OnEnable() {
  // Drops a countdown left from an earlier showing, which would otherwise hide the object too
  // soon.
  CancelInvoke();
  Invoke("DisableObject", lifetime, [this] { DisableObject(); });
}

void AutoDisable::DisableObject() { gameObject().SetActive(false); }

}  // namespace kestrova
