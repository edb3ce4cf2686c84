// Moves its object to the left at a constant speed, for ever.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class MoveObject : public Component {
 public:
  float moveSpeed = 2;
  void Update() override;
};

}  // namespace kestrova
