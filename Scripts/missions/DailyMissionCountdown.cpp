#include "Scripts/missions/DailyMissionCountdown.h"

#include <cstdio>

namespace kestrova {

std::string DailyMissionCountdown::CountdownText(int64_t nowMicros) {
  constexpr int64_t kDay = 86400LL * 1000000;
  int64_t day = nowMicros / kDay;
  if (nowMicros < 0 && nowMicros % kDay != 0) --day;
  // One second before midnight, not midnight; once passed, the next day's.
  int64_t target = day * kDay + (86400LL - 1) * 1000000;
  if (nowMicros > target) target += kDay;
  const int64_t left = (target - nowMicros) / 1000000;  // whole seconds, rounded down
  char buf[48];
  std::snprintf(buf, sizeof buf, "Reset in: %02d:%02d:%02d", static_cast<int>(left / 3600 % 24),
                static_cast<int>(left / 60 % 60), static_cast<int>(left % 60));
  return buf;
}

void DailyMissionCountdown::Update() {
  if (countdownText) countdownText->text = CountdownText(engine().clock().UtcMicros());
}

}  // namespace kestrova
