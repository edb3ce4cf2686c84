/*
 * Passes log lines to a replaceable sink, or to stderr when none is set. Log() copies the current
 * sink under a mutex, escapes and shortens the text, then calls the copy with the lock released.
 * The sink and its mutex are function-local statics, built on first use.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace kestrova {
namespace {

void WriteToStderr(LogLevel level, std::string_view text) {
  // One write per line so lines from different sources do not interleave.
  std::string line;
  // The 10 covers the longest level name, "warning" (7), plus the colon, the space and the line
  // break.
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

std::string SafeLogText(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(std::min(text.size(), kMaxLogChars * 4) + 32);
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // A UTF-8 sequence counts as one character; a stray continuation byte as one of its own.
    size_t len = 1;
    // Only continuation bytes that are really there count: E2 82 followed by "A" gives a length of
    // 2, and "A" is then read on its own.
    if (c >= 0xc0) {
      len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
      size_t k = 1;
      while (k < len && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80) ++k;
      len = k;
    }
    if (chars < kMaxLogChars) {
      // A line break becomes a backslash and "n", so one call stays one line. Backslashes are
      // escaped too, which keeps an escape distinct from the same characters in the input.
      if (c < 0x20 || c == 0x7f || c == '\\') {
        out += '\\';
        if (c == '\n') out += 'n';
        else if (c == '\r') out += 'r';
        else if (c == '\t') out += 't';
        else if (c == '\\') out += '\\';
        else {
          out += 'x';
          out += hex[c >> 4];
          out += hex[c & 15];
        }
      } else {
        out.append(text.substr(i, len));
      }
    }
    // Counted past the limit as well, so the closing note gives the full length.
    ++chars;
    i += len;
  }
  if (chars > kMaxLogChars) out += "… (" + std::to_string(chars) + " characters)";
  return out;
}

// Returns the previous sink so it can be put back. A Log() call that already took its copy may
// still run the old sink after this returns.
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
  const std::string safe = SafeLogText(text);
  // Called outside the lock: a sink may log or replace itself.
  if (sink)
    sink(level, safe);
  else
    WriteToStderr(level, safe);
}

}  // namespace kestrova
