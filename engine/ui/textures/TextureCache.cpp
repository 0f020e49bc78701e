// Texture cache over Image decoding.
#include "engine/ui/textures/TextureCache.h"

#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/textures/Image.h"

#include <memory>

namespace engine {

namespace {
std::unique_ptr<TextureCache>& instanceSlot() {
    static std::unique_ptr<TextureCache> instance;
    return instance;
}
} // namespace

TextureCache* TextureCache::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new TextureCache());
        Lifetime::add("TextureCache", [] { instanceSlot().reset(); });
    }
    return slot.get();
}

void TextureCache::destroyInstance() {
    Lifetime::remove("TextureCache");
    instanceSlot().reset();
}

Texture2D* TextureCache::addImage(const std::string& filename) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) {
        logError("TextureCache: image \"%s\" not found in the search paths", filename.c_str());
        return nullptr;
    }
    if (auto it = m_textures.find(path); it != m_textures.end()) {
        return it->second.get();
    }
    // Only the size now: the pixels are decoded when a renderer first draws the texture, and
    // again from the file whenever a renderer has let go of them.
    int w = 0;
    int h = 0;
    if (!Image::readSize(path, w, h)) {
        return nullptr;
    }
    Texture2D* texture = Texture2D::createDeferred(w, h, [path, w, h](std::vector<uint8_t>& out) {
        Image image;
        if (!image.initWithImageFile(path)) {
            return false;
        }
        if (image.getWidth() != w || image.getHeight() != h) {
            logError("TextureCache: \"%s\" changed size from %dx%d to %dx%d", path.c_str(), w, h,
                     image.getWidth(), image.getHeight());
            return false;
        }
        out = std::move(image.pixels());
        return true;
    });
    if (texture == nullptr) {
        logError("TextureCache: cannot make a %dx%d texture of \"%s\"", w, h, path.c_str());
        return nullptr;
    }
    texture->setName(path);
    m_textures[path] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& filename) const {
    auto it = m_textures.find(filename);
    if (it == m_textures.end()) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
        it = path.empty() ? m_textures.end() : m_textures.find(path);
    }
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& filename) {
    if (m_textures.erase(filename) == 0) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
        if (!path.empty()) {
            m_textures.erase(path);
        }
    }
}

} // namespace engine
