// RGBA8 textures, in memory or loaded on first use.
#include "engine/core/render/Texture2D.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
std::size_t byteCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool validPixels(int width, int height, const std::vector<uint8_t>& pixels) {
    return width > 0 && height > 0 && pixels.size() == byteCount(width, height);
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
    m_loader = nullptr;
    m_loadFailed = false;
    ++m_revision;
    return true;
}

Texture2D* Texture2D::createDeferred(int width, int height, PixelLoader loader) {
    auto* texture = new Texture2D();
    if (!texture->initDeferred(width, height, std::move(loader))) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool Texture2D::initDeferred(int width, int height, PixelLoader loader) {
    if (width <= 0 || height <= 0 || !loader) {
        logError("Texture2D: a deferred %dx%d texture needs a positive size and a loader", width,
                 height);
        return false;
    }
    m_width = width;
    m_height = height;
    m_pixels.clear();
    m_loader = std::move(loader);
    m_loadFailed = false;
    ++m_revision;
    return true;
}

const std::vector<uint8_t>& Texture2D::getPixels() const {
    if (m_pixels.empty() && m_loader && !m_loadFailed) {
        std::vector<uint8_t> loaded;
        ++m_loads;
        if (m_loader(loaded) && validPixels(m_width, m_height, loaded)) {
            m_pixels = std::move(loaded);
        } else {
            m_loadFailed = true;
            logError("Texture2D: cannot load the %dx%d pixels of \"%s\"", m_width, m_height,
                     m_name.c_str());
        }
    }
    return m_pixels;
}

bool Texture2D::releasePixels() {
    if (!m_loader) {
        return false;
    }
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    return true;
}

bool Texture2D::updatePixels(int width, int height, std::vector<uint8_t> pixels) {
    return init(width, height, std::move(pixels));
}

} // namespace engine
