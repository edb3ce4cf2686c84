// The local notification stand-in's per-frame check with a full schedule and nothing due (the
// main loop makes it every frame; target: well under a microsecond), and the repeat catch-up of
// a fire time two thousand years back with a one-minute repeat (target: constant time, under a
// microsecond).
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/notifications.h"
#include "platform/standins/local_notifications.h"

namespace {

using namespace kestrova;

void BM_DeliverDueWithNothingDue(benchmark::State& state) {
  VirtualClock clock;
  StandinLocalNotifications service(":memory:", clock, nullptr);
  for (int i = 0; i < 200; ++i)
    service.Schedule({"t", "m", "app_icon", clock.UtcMicros() + (3600LL + i) * 1000000, std::nullopt}, "default_channel");
  for (auto _ : state) benchmark::DoNotOptimize(service.DeliverDue());
}
BENCHMARK(BM_DeliverDueWithNothingDue);

void BM_RepeatCatchUpFromYearOne(benchmark::State& state) {
  const int64_t fire = *ParseDateTimeUtc("0001-01-01 00:00:00");
  const int64_t now = *ParseDateTimeUtc("2025-06-01 10:30:30");
  for (auto _ : state) benchmark::DoNotOptimize(NextOccurrenceAfter(fire, 60'000'000, now));
}
BENCHMARK(BM_RepeatCatchUpFromYearOne);

}  // namespace
