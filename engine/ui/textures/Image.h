// A decoded image: RGBA8 pixels with straight alpha, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Decodes PNG and JPEG (through stb_image). A value type; empty until a load succeeds.
class Image {
public:
    // Decodes a file found through FileUtils. Logs an error naming the file and the reason and
    // returns false for a missing, unreadable or corrupt file.
    bool initWithImageFile(const std::string& filename);
    // Decodes encoded bytes (PNG or JPEG). `what` names the source in error lines.
    bool initWithImageData(const unsigned char* data, size_t size, const std::string& what);
    // Reads only the header of a file found through FileUtils: its size in pixels, without
    // decoding. False, with an error line, for a missing file or one that is not PNG or JPEG.
    static bool readSize(const std::string& filename, int& width, int& height);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool empty() const { return m_pixels.empty(); }
    // width * height * 4 bytes, RGBA, top row first.
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    std::vector<uint8_t>& pixels() { return m_pixels; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

} // namespace engine
