// RGBA8 textures in memory.
#include "engine/core/render/Texture2D.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
bool validPixels(int width, int height, const std::vector<uint8_t>& pixels) {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}
} // namespace

Texture2D* Texture2D::create(int width, int height, std::vector<uint8_t> pixels) {
    return createAndInit<Texture2D>(width, height, std::move(pixels));
}

bool Texture2D::init(int width, int height, std::vector<uint8_t> pixels) {
    if (!validPixels(width, height, pixels)) {
        logError("Texture2D: %dx%d needs %lld bytes of RGBA, got %zu", width, height,
                 static_cast<long long>(width) * height * 4, pixels.size());
        return false;
    }
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    ++m_revision;
    return true;
}

bool Texture2D::updatePixels(int width, int height, std::vector<uint8_t> pixels) {
    return init(width, height, std::move(pixels));
}

} // namespace engine
