// Log capture for tests.
#include "tests/support/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() : m_previousLevel(engine::logLevel()) {
    engine::setLogLevel(engine::LogLevel::Debug);
    m_previous = engine::setLogSink([this](engine::LogLevel level, std::string_view text) {
        m_lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    engine::setLogSink(std::move(m_previous));
    engine::setLogLevel(m_previousLevel);
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    out.reserve(m_lines.size());
    for (const Line& l : m_lines) {
        out.push_back(l.text);
    }
    return out;
}

int LogCapture::count(const std::string& text) const {
    int n = 0;
    for (const Line& l : m_lines) {
        n += l.text == text ? 1 : 0;
    }
    return n;
}

} // namespace testing_support
