#pragma once
// The game's log. Tests install a sink to see what was written.
#include <functional>
#include <string_view>

namespace orv {

enum class LogLevel { Info, Warning, Error };

namespace Log {
using Sink = std::function<void(LogLevel, std::string_view)>;
// Replaces the sink (stderr by default); returns the previous one. An empty sink restores stderr.
Sink SetSink(Sink sink);
void Write(LogLevel level, std::string_view message);
inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }
}  // namespace Log

}  // namespace orv
