// Image references: frame names first, then files.
#include "engine/ui/textures/ImageReference.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"

namespace engine {

SpriteFrame* resolveImageReference(const std::string& reference, const std::string& relativeTo) {
    if (reference.empty()) {
        return nullptr;
    }
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(reference)) {
        return frame;
    }
    std::string path = FileUtils::getInstance()->fullPathFromRelativeFile(reference, relativeTo);
    if (path.empty()) {
        logError("image \"%s\" is neither a loaded sprite frame nor a file in the search paths",
                 reference.c_str());
        return nullptr;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(path);
    return texture ? SpriteFrame::createWithTexture(texture) : nullptr;
}

} // namespace engine
