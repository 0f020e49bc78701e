// Writes RGBA8 pixels (straight alpha, rows top to bottom) as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

class PngWriter {
public:
    // False (and a log line) when the sizes do not match the pixels or the file cannot be
    // written.
    static bool write(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba);
};

} // namespace desktop
