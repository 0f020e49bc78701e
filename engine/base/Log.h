// Printf-style logging with a level filter and a swappable sink.
// Safe to call from any thread; the sink is called under a lock, one whole line at a time.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Receives one formatted line (no trailing newline).
using LogSink = std::function<void(LogLevel, std::string_view)>;

// Installs a sink and returns the previous one. An empty sink restores the default (stderr).
LogSink setLogSink(LogSink sink);

// Lines below this level are dropped before formatting. Default: Debug in debug builds,
// Info in release builds (NDEBUG).
void setLogLevel(LogLevel level);
LogLevel logLevel();

void logv(LogLevel level, const char* format, va_list args);
void logAt(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The engine's log call: an Info line.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
