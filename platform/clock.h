// One clock source feeds both the engine's clocks (game and unscaled) and the wall clock.
// The app uses real time; tests use a virtual clock they step by hand.
#pragma once

#include <cstdint>

namespace kestrova {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Monotonic seconds since an arbitrary origin.
  virtual double Now() const = 0;
  // Current UTC time in microseconds since the Unix epoch.
  virtual int64_t UtcMicros() const = 0;
};

class RealClock final : public ClockSource {
 public:
  double Now() const override;
  int64_t UtcMicros() const override;
};

// Starts at monotonic 0 and at the given UTC instant; moves only when Advance is called.
class VirtualClock final : public ClockSource {
 public:
  explicit VirtualClock(int64_t utcStartMicros = 1798761600000000LL /* 2027-01-01T00:00:00Z */)
      : utcStart_(utcStartMicros) {}
  double Now() const override { return now_; }
  int64_t UtcMicros() const override { return utcStart_ + static_cast<int64_t>(now_ * 1e6); }
  void Advance(double seconds) { now_ += seconds; }
  // Moves the wall clock alone (a user changing the phone's clock).
  void ShiftUtc(int64_t micros) { utcStart_ += micros; }

 private:
  double now_ = 0;
  int64_t utcStart_;
};

}  // namespace kestrova
