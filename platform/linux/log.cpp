#include "platform/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace kestrova {
namespace {

void WriteToStderr(LogLevel level, std::string_view text) {
  // One write per line so lines from different sources do not interleave.
  std::string line;
  line.reserve(text.size() + 10);
  line += LogLevelName(level);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& CurrentSink() {
  static LogSink sink;
  return sink;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return std::exchange(CurrentSink(), std::move(sink));
}

void Log(LogLevel level, std::string_view text) {
  LogSink sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = CurrentSink();
  }
  // Called outside the lock: a sink may log or replace itself.
  if (sink)
    sink(level, text);
  else
    WriteToStderr(level, text);
}

}  // namespace kestrova
