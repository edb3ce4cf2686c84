/*
 * Reads a monotonic clock as fractional seconds, suited to intervals, and the system clock as
 * whole microseconds since the epoch.
 */
#include <chrono>

#include "platform/clock.h"

namespace kestrova {

double RealClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t RealClock::UtcMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace kestrova
