// Temporary folders and generated image fixtures for the engine/ui tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui_test {

// A fresh folder under the system temp dir, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return m_path; }
    // Writes `content` to path()/relative, creating folders; returns the full path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string m_path;
};

struct Rgba {
    uint8_t r, g, b, a;
};

// Encodes a w x h image whose pixel (x, y) (top-left origin) is pixel(x, y).
std::string encodePng(int w, int h, const std::function<Rgba(int, int)>& pixel);
std::string encodeJpeg(int w, int h, const std::function<Rgba(int, int)>& pixel);

} // namespace ui_test
