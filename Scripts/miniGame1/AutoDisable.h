// Hides its object `lifetime` seconds after each time it is shown.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class AutoDisable : public Component {
 public:
  float lifetime = 7;
  void OnEnable() override;
  void DisableObject();
};

}  // namespace kestrova
