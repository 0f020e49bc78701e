// Sprites: one textured quad per frame.
#include "engine/ui/nodes/Sprite.h"

#include "engine/base/Log.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Sprite* Sprite::create() {
    return createAndInit<Sprite>();
}

Sprite* Sprite::create(const std::string& filename) {
    Sprite* s = new Sprite();
    if (!s->initWithFile(filename)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* s = new Sprite();
    if (!s->initWithTexture(texture)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* s = new Sprite();
    if (!s->initWithSpriteFrame(frame)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    Sprite* s = new Sprite();
    if (!s->initWithSpriteFrameName(frameName)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool Sprite::init() {
    return Node::init();
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        logError("Sprite: cannot create a sprite from \"%s\"", filename.c_str());
        return false;
    }
    return initWithTexture(texture);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr || !init()) {
        return false;
    }
    setSpriteFrame(SpriteFrame::createWithTexture(texture));
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr || !init()) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        logError("Sprite: no sprite frame named \"%s\"", frameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    m_frame = frame;
    setContentSize(frame ? frame->getOriginalSize() : Size());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        logError("Sprite: no sprite frame named \"%s\"", frameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

bool Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        return false;
    }
    setSpriteFrame(SpriteFrame::createWithTexture(texture));
    return true;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                  uint8_t displayedOpacity) {
    if (!m_frame) {
        return;
    }
    const Size& original = m_frame->getOriginalSize();
    const Size& content = getContentSize();
    float sx = original.width > 0 ? content.width / original.width : 1.0f;
    float sy = original.height > 0 ? content.height / original.height : 1.0f;
    Rect trimmed = m_frame->getTrimmedRectInOriginal();
    if (m_flippedX) {
        trimmed.origin.x = original.width - trimmed.getMaxX();
    }
    if (m_flippedY) {
        trimmed.origin.y = original.height - trimmed.getMaxY();
    }
    Rect rect(trimmed.origin.x * sx, trimmed.origin.y * sy, trimmed.size.width * sx,
              trimmed.size.height * sy);
    float fx0 = m_flippedX ? 1.0f : 0.0f;
    float fy0 = m_flippedY ? 1.0f : 0.0f;
    m_quads.clear();
    m_quads.addFrameQuad(*m_frame, rect, fx0, fy0, 1.0f - fx0, 1.0f - fy0);
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    state.blend = m_blend;
    m_quads.draw(renderer, m_frame->getTexture(), nodeToDesign, state);
}

} // namespace engine
