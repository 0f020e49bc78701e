// Printf-style logging: formatting, level filter and sink dispatch.
#include "engine/base/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void stderrSink(LogLevel level, std::string_view line) {
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(line.size()),
                 line.data());
}

struct LogState {
    std::mutex mutex;
    LogSink sink = stderrSink;
#ifdef NDEBUG
    std::atomic<LogLevel> level{LogLevel::Info};
#else
    std::atomic<LogLevel> level{LogLevel::Debug};
#endif
};

LogState& state() {
    static LogState s;
    return s;
}

} // namespace

LogSink setLogSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    LogSink previous = std::move(s.sink);
    s.sink = sink ? std::move(sink) : LogSink(stderrSink);
    return previous;
}

void setLogLevel(LogLevel level) {
    state().level.store(level);
}

LogLevel logLevel() {
    return state().level.load();
}

void logv(LogLevel level, const char* format, va_list args) {
    LogState& s = state();
    if (static_cast<int>(level) < static_cast<int>(s.level.load())) {
        return;
    }
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        return;
    }
    std::string line;
    if (static_cast<size_t>(n) < sizeof small) {
        line.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        line.assign(big.data(), static_cast<size_t>(n));
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink(level, line);
}

#define FALLBEAT_LOG_BODY(level)                                                                   \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    logv(level, format, args);                                                                     \
    va_end(args)

void logAt(LogLevel level, const char* format, ...) {
    FALLBEAT_LOG_BODY(level);
}
void log(const char* format, ...) {
    FALLBEAT_LOG_BODY(LogLevel::Info);
}
void logDebug(const char* format, ...) {
    FALLBEAT_LOG_BODY(LogLevel::Debug);
}
void logWarning(const char* format, ...) {
    FALLBEAT_LOG_BODY(LogLevel::Warning);
}
void logError(const char* format, ...) {
    FALLBEAT_LOG_BODY(LogLevel::Error);
}

#undef FALLBEAT_LOG_BODY

} // namespace engine
