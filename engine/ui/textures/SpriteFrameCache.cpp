// Property-list sprite sheets into the sprite-frame cache.
#include "engine/ui/textures/SpriteFrameCache.h"

#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/textures/PlistValue.h"
#include "engine/ui/textures/TextureCache.h"

#include <memory>
#include <optional>

namespace engine {

namespace {
std::unique_ptr<SpriteFrameCache>& instanceSlot() {
    static std::unique_ptr<SpriteFrameCache> instance;
    return instance;
}

std::optional<std::string> stringOf(const PlistValue& dict, const char* a, const char* b) {
    const PlistValue* v = dict.get(a);
    if (v == nullptr && b != nullptr) {
        v = dict.get(b);
    }
    return v ? v->asString() : std::nullopt;
}
} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new SpriteFrameCache());
        Lifetime::add("SpriteFrameCache", [] { instanceSlot().reset(); });
    }
    return slot.get();
}

void SpriteFrameCache::destroyInstance() {
    Lifetime::remove("SpriteFrameCache");
    instanceSlot().reset();
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(plist);
    if (path.empty()) {
        logError("SpriteFrameCache: sheet \"%s\" not found in the search paths", plist.c_str());
        return false;
    }
    auto root = PlistValue::parse(files->getStringFromFile(path), path);
    if (!root) {
        return false;
    }
    const PlistValue* frames = root->get("frames");
    if (frames == nullptr || !frames->isDict()) {
        logError("SpriteFrameCache: sheet \"%s\" has no frames dictionary", path.c_str());
        return false;
    }
    const PlistValue* metadata = root->get("metadata");
    std::optional<std::string> textureName =
        metadata ? stringOf(*metadata, "textureFileName", "realTextureFileName") : std::nullopt;
    if (!textureName || textureName->empty()) {
        logError("SpriteFrameCache: sheet \"%s\" names no textureFileName", path.c_str());
        return false;
    }
    std::string texturePath = files->fullPathFromRelativeFile(*textureName, path);
    if (texturePath.empty()) {
        logError("SpriteFrameCache: texture \"%s\" of sheet \"%s\" not found", textureName->c_str(),
                 path.c_str());
        return false;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(texturePath);
    if (texture == nullptr) {
        return false;
    }
    const float tw = static_cast<float>(texture->getWidth());
    const float th = static_cast<float>(texture->getHeight());

    removeSpriteFramesFromFile(path);
    auto& names = m_framesOfFile[path];
    for (const auto& member : frames->dict()) {
        // Named, not a structured binding: clang 14 cannot capture those in a lambda.
        const std::string& name = member.first;
        const PlistValue& entry = member.second;
        auto bad = [&](const char* why) {
            logError("SpriteFrameCache: frame \"%s\" in \"%s\": %s", name.c_str(), path.c_str(),
                     why);
        };
        if (!entry.isDict()) {
            bad("not a dictionary");
            continue;
        }
        auto rectText = stringOf(entry, "frame", "textureRect");
        auto rect = rectText ? parsePlistNumbers(*rectText, 4) : std::nullopt;
        if (!rect) {
            bad("missing or malformed frame rectangle");
            continue;
        }
        bool rotated = false;
        if (const PlistValue* r =
                entry.get("rotated") ? entry.get("rotated") : entry.get("textureRotated")) {
            rotated = r->asBool().value_or(false);
        }
        std::vector<double> offset{0, 0};
        if (auto text = stringOf(entry, "offset", "spriteOffset")) {
            auto parsed = parsePlistNumbers(*text, 2);
            if (!parsed) {
                bad("malformed offset");
                continue;
            }
            offset = *parsed;
        }
        const double x = (*rect)[0], y = (*rect)[1], w = (*rect)[2], h = (*rect)[3];
        std::vector<double> source{w, h};
        if (auto text = stringOf(entry, "sourceSize", "spriteSourceSize")) {
            auto parsed = parsePlistNumbers(*text, 2);
            if (!parsed) {
                bad("malformed sourceSize");
                continue;
            }
            source = *parsed;
        }
        const double stored_w = rotated ? h : w;
        const double stored_h = rotated ? w : h;
        if (x < 0 || y < 0 || w < 0 || h < 0 || x + stored_w > tw || y + stored_h > th) {
            bad("rectangle outside the texture");
            continue;
        }
        SpriteFrame* frame = SpriteFrame::create(
            texture,
            Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                 static_cast<float>(h)),
            rotated, Vec2(static_cast<float>(offset[0]), static_cast<float>(offset[1])),
            Size(static_cast<float>(source[0]), static_cast<float>(source[1])));
        if (frame == nullptr) {
            bad("cannot be made");
            continue;
        }
        m_frames[name] = frame;
        names.emplace_back(name, frame);
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    return !path.empty() && m_framesOfFile.count(path) > 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame != nullptr) {
        m_frames[name] = frame;
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    m_frames.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    auto it = m_framesOfFile.find(path.empty() ? plist : path);
    if (it == m_framesOfFile.end()) {
        return;
    }
    for (const auto& [name, frame] : it->second) {
        auto f = m_frames.find(name);
        if (f != m_frames.end() && f->second.get() == frame) {
            m_frames.erase(f);
        }
    }
    m_framesOfFile.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    m_frames.clear();
    m_framesOfFile.clear();
}

} // namespace engine
