/*
 * Settles which panel stays by comparing ranks at the moment one is enabled; the objects' own
 * active state is the only record.
 */
#include "Scripts/startup/ExclusivePanel.h"

namespace kestrova {

void ExclusivePanel::OnEnable() {
  if (waitingLabel) waitingLabel->SetActive(false);
  for (ExclusivePanel* other : engine().FindObjectsOfType<ExclusivePanel>()) {
    if (other == this || !other->isActiveAndEnabled()) continue;
    if (other->rank > rank) {
      gameObject().SetActive(false);
      return;
    }
    other->gameObject().SetActive(false);
  }
}

}  // namespace kestrova
