// Completes the invite hand-off: another screen stores `TriggerInviteAction` = 1 and opens the
// profile; when this component's scene starts it clears the flag and presses the referral button.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class InviteNowScript : public Component {
 public:
  Ref<Button> referralButon;

  void Start() override;
};

}  // namespace kestrova
