// The engine's log: three levels, each line written to stderr as "<level>: <text>".
// Tests replace the sink to capture lines.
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

void Log(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view text) { Log(LogLevel::Info, text); }
inline void LogWarning(std::string_view text) { Log(LogLevel::Warning, text); }
inline void LogError(std::string_view text) { Log(LogLevel::Error, text); }

}  // namespace kestrova
