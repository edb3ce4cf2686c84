/*
 * Checks the log sink switch and the real clock. SetLogSink swaps one process-wide sink and
 * returns the former one, so each log test saves it and puts it back at the end; the clock is
 * compared with a real sleep and with the system clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"

namespace kestrova {
namespace {

TEST(Log, DefaultSinkWritesLevelAndTextToStderr) {
  // A null sink selects the default one, which writes to stderr.
  LogSink previous = SetLogSink(nullptr);
  ::testing::internal::CaptureStderr();
  LogInfo("Uygulama güncel. ✅");
  LogWarning("w");
  LogError("e: x");
  std::string err = ::testing::internal::GetCapturedStderr();
  SetLogSink(previous);
  EXPECT_EQ(err, "info: Uygulama güncel. ✅\nwarning: w\nerror: e: x\n");
}

TEST(Log, SinkCapturesAndRestores) {
  std::vector<std::pair<LogLevel, std::string>> lines;
  // The lambda refers to the local vector, so it has to be replaced before this test returns.
  LogSink previous = SetLogSink([&](LogLevel l, std::string_view t) { lines.emplace_back(l, std::string(t)); });
  LogWarning("one");
  LogInfo("");
  SetLogSink(nullptr);  // back to stderr
  ::testing::internal::CaptureStderr();
  LogInfo("not captured");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "info: not captured\n");
  SetLogSink(previous);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(LogLevel::Warning, std::string("one")));
  EXPECT_EQ(lines[1], std::make_pair(LogLevel::Info, std::string("")));
  EXPECT_EQ(LogLevelName(LogLevel::Error), "error");
}

TEST(RealClock, MonotonicSecondsAndUtcMicros) {
  RealClock clock;
  double a = clock.Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  double b = clock.Now();
  // The lower bound leaves 5 ms of slack below the 20 ms sleep.
  EXPECT_GE(b - a, 0.015);
  EXPECT_LT(b - a, 5.0);
  int64_t sys = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  // The two readings are taken one after the other, so they may differ slightly.
  EXPECT_LT(std::llabs(clock.UtcMicros() - sys), 1000000LL);
}

}  // namespace
}  // namespace kestrova
