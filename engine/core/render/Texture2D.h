// An RGBA8 image in memory (straight alpha, rows top to bottom) that sprites and labels draw.
// Decoding files into it is done elsewhere; a renderer may attach its uploaded copy.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture2D : public Ref {
public:
    // What a renderer keeps with a texture (e.g. its uploaded copy); destroyed with the texture.
    class RendererCache {
    public:
        virtual ~RendererCache() = default;
    };

    // `pixels` holds width*height*4 bytes; null when the sizes do not match or are not positive.
    static Texture2D* create(int width, int height, std::vector<uint8_t> pixels);
    bool init(int width, int height, std::vector<uint8_t> pixels);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Size in points (one texel = one point).
    Size getContentSize() const {
        return {static_cast<float>(m_width), static_cast<float>(m_height)};
    }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    // Replaces the pixels (same rules as init) and bumps the revision; false leaves it unchanged.
    bool updatePixels(int width, int height, std::vector<uint8_t> pixels);
    // Incremented on every pixel change, so a renderer knows when to upload again.
    unsigned getRevision() const { return m_revision; }

    // A label for logs and recorded draw calls (usually the file it came from).
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    RendererCache* getRendererCache() const { return m_rendererCache.get(); }
    void setRendererCache(std::unique_ptr<RendererCache> cache) {
        m_rendererCache = std::move(cache);
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
    unsigned m_revision = 0;
    std::string m_name;
    std::unique_ptr<RendererCache> m_rendererCache;
};

} // namespace engine
