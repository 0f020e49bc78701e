// Decoded textures by file, shared by every sprite and label that shows them.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/render/Texture2D.h"

#include <string>
#include <unordered_map>

namespace engine {

// A process-wide cache keyed by full path. The cache holds one reference to each texture;
// users retain what they keep. Main thread only.
class TextureCache {
public:
    static TextureCache* getInstance();
    // Drops the instance and every texture reference it holds.
    static void destroyInstance();

    // The texture of an image file (PNG or JPEG) found through FileUtils. Only its header is
    // read here; the pixels are decoded when first needed (Texture2D::getPixels). Null, with an
    // error line naming the file and the reason, for a missing file or one that is not an image.
    Texture2D* addImage(const std::string& filename);
    // A texture already loaded under this name or full path, or null.
    Texture2D* getTextureForKey(const std::string& filename) const;
    void removeTextureForKey(const std::string& filename);
    void removeAllTextures() { m_textures.clear(); }
    size_t size() const { return m_textures.size(); }

private:
    TextureCache() = default;
    std::unordered_map<std::string, RefPtr<Texture2D>> m_textures;
};

} // namespace engine
