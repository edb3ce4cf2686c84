// The missions screen's countdown label: the time left until 23:59:59 UTC, each frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class DailyMissionCountdown : public Component {
 public:
  Ref<Text> countdownText;

  void Update() override;

  // "Reset in: HH:MM:SS" for the UTC instant `nowMicros`.
  static std::string CountdownText(int64_t nowMicros);
};

}  // namespace kestrova
