// A router without checks: after a delay, the home scene with a stored session, else onboarding.
#pragma once

#include "platform/engine.h"

namespace kestrova {

class introScript : public Component {
 public:
  float delayInSeconds = 3;
  void Start() override;
  void deletePrefs();

 private:
  void LoadNextScene();
};

}  // namespace kestrova
