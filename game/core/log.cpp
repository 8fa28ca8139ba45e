/*
 * Passes messages to the installed sink, or to stderr while the sink shared by SetSink and Write
 * is empty.
 */
#include "game/core/log.h"

#include <cstdio>
#include <utility>

namespace orv::Log {
namespace {
Sink& CurrentSink() {
  // Built on first use, so logging during static initialisation finds it constructed.
  static Sink sink;
  return sink;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

Sink SetSink(Sink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

void Write(LogLevel level, std::string_view message) {
  if (auto& sink = CurrentSink()) {
    sink(level, message);
    return;
  }
  // The precision bounds the print, since a string_view need not end in a null.
  std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
}
}  // namespace orv::Log
