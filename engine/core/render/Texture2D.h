// An RGBA8 image (straight alpha, rows top to bottom) that sprites and labels draw.
// Its pixels are either handed over in memory or decoded on first use by a loader (an image
// file): a headless run with the null renderer needs only sizes, and a renderer that has
// uploaded a texture lets go of the memory copy, which the loader brings back when a renderer
// needs it again (another renderer, or the same one after its GPU context was lost).
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/Ref.h"

#include <cstdint>
#include <functional>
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

    // Fills `pixels` with width*height*4 bytes of RGBA; false (logged by the loader) on failure.
    using PixelLoader = std::function<bool(std::vector<uint8_t>& pixels)>;

    // `pixels` holds width*height*4 bytes; null when the sizes do not match or are not positive.
    static Texture2D* create(int width, int height, std::vector<uint8_t> pixels);
    bool init(int width, int height, std::vector<uint8_t> pixels);
    // A texture of a known size whose pixels `loader` makes when they are first asked for (and
    // again after releasePixels). Null when the size is not positive or there is no loader.
    static Texture2D* createDeferred(int width, int height, PixelLoader loader);
    bool initDeferred(int width, int height, PixelLoader loader);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Size in points (one texel = one point).
    Size getContentSize() const {
        return {static_cast<float>(m_width), static_cast<float>(m_height)};
    }
    // The pixels, loaded now if they are not in memory; empty when loading fails (logged once;
    // later calls do not try again until the pixels are replaced).
    const std::vector<uint8_t>& getPixels() const;
    bool hasPixelsInMemory() const { return !m_pixels.empty(); }
    // True when the pixels can be loaded again after releasePixels().
    bool canReloadPixels() const { return static_cast<bool>(m_loader); }
    // Drops the memory copy of a texture that can load it again (a renderer calls it once the
    // pixels are uploaded); false, and nothing dropped, for pixels that exist only in memory.
    bool releasePixels();
    // Replaces the pixels (same rules as init) and bumps the revision; false leaves it unchanged.
    // The texture then holds its pixels in memory only (the loader no longer describes them).
    bool updatePixels(int width, int height, std::vector<uint8_t> pixels);
    // Incremented on every pixel change, so a renderer knows when to upload again. Loading or
    // releasing the same pixels does not change it.
    unsigned getRevision() const { return m_revision; }
    // Times the loader has run (decodes of the file), for tests and memory figures.
    unsigned getLoadCount() const { return m_loads; }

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
    // Loaded lazily through a const getPixels(): the pixels are the same texture either way.
    mutable std::vector<uint8_t> m_pixels;
    mutable bool m_loadFailed = false;
    mutable unsigned m_loads = 0;
    PixelLoader m_loader;
    unsigned m_revision = 0;
    std::string m_name;
    std::unique_ptr<RendererCache> m_rendererCache;
};

} // namespace engine
