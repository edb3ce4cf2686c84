// One of a screen's full panels that never share the screen. When a panel with this component
// is shown, the screen's waiting label ("Loading…") hides, and only one panel stays up: a shown
// panel of a higher rank keeps the screen (this one hides again at once), and panels of the
// same or a lower rank give way to this one. The boot screen ranks the no-internet panel above
// the maintenance, update, error and banned panels, since those follow from being offline.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class ExclusivePanel : public Component {
 public:
  int rank = 0;
  Ref<GameObject> waitingLabel;

  void OnEnable() override;
};

}  // namespace kestrova
