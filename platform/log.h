// The engine's log: three levels, each line written to stderr as "<level>: <text>".
// Tests replace the sink to capture lines.
//
// Lines often carry text from a server, so every line is made safe before it reaches the sink:
// control characters are escaped ("\n", "\r", "\t", "\\", else "\xNN"), so a line can never
// be split or forged, and a line longer than kMaxLogChars characters is cut there and notes its
// full length ("… (5242880 characters)").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrova {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);  // "info", "warning", "error"

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink; an empty sink restores the default stderr writer. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

inline constexpr size_t kMaxLogChars = 500;

// The text as Log() hands it to the sink.
std::string SafeLogText(std::string_view text);

void Log(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view text) { Log(LogLevel::Info, text); }
inline void LogWarning(std::string_view text) { Log(LogLevel::Warning, text); }
inline void LogError(std::string_view text) { Log(LogLevel::Error, text); }

}  // namespace kestrova
