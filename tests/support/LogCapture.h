// Captures every engine log line for the lifetime of the object; restores the previous sink.
#pragma once

#include "engine/base/Log.h"

#include <string>
#include <vector>

namespace testing_support {

class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return m_lines; }
    // The texts alone, in order.
    std::vector<std::string> texts() const;
    // Number of lines equal to `text`.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    void clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
    engine::LogSink m_previous;
    engine::LogLevel m_previousLevel;
};

} // namespace testing_support
