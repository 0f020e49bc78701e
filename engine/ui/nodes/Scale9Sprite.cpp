// Nine-slice sprites.
#include "engine/ui/nodes/Scale9Sprite.h"

#include "engine/base/Log.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"

#include <algorithm>

namespace engine {

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite* Scale9Sprite::create() {
    auto* s = new Scale9Sprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Scale9Sprite* Scale9Sprite::create(const std::string& filename, const CapInsets& insets) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        return nullptr;
    }
    return createWithSpriteFrame(SpriteFrame::createWithTexture(texture), insets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const CapInsets& insets) {
    auto* s = new Scale9Sprite();
    if (!s->initWithSpriteFrame(frame, insets)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName,
                                                      const CapInsets& insets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        logError("Scale9Sprite: no sprite frame named \"%s\"", frameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame, insets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const CapInsets& insets) {
    if (frame == nullptr || !init()) {
        return false;
    }
    m_insets = insets;
    setSpriteFrame(frame);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    m_frame = frame;
    const Size& size = getContentSize();
    if (frame && size.width == 0 && size.height == 0) {
        setContentSize(frame->getRect().size);
    }
}

CapInsets resolveCapInsets(const CapInsets& in, const Size& picture) {
    CapInsets out;
    out.left = in.left >= 0 ? std::min(in.left, picture.width) : picture.width / 3;
    out.right = in.right >= 0 ? std::min(in.right, picture.width - out.left) : picture.width / 3;
    out.bottom = in.bottom >= 0 ? std::min(in.bottom, picture.height) : picture.height / 3;
    out.top = in.top >= 0 ? std::min(in.top, picture.height - out.bottom) : picture.height / 3;
    return out;
}

CapInsets Scale9Sprite::getResolvedCapInsets() const {
    return m_frame ? resolveCapInsets(m_insets, m_frame->getRect().size) : CapInsets{};
}

void buildNineSlice(const SpriteFrame& frame, const CapInsets& insets, const Size& size,
                    QuadBatch& out) {
    const Size picture = frame.getRect().size;
    if (picture.width <= 0 || picture.height <= 0 || size.width <= 0 || size.height <= 0) {
        return;
    }
    // Picture fractions (texture side) and content positions (node side) of the four cuts.
    float capX = insets.left + insets.right;
    float capY = insets.bottom + insets.top;
    float shrinkX = capX > size.width && capX > 0 ? size.width / capX : 1.0f;
    float shrinkY = capY > size.height && capY > 0 ? size.height / capY : 1.0f;
    const float fx[4] = {0, insets.left / picture.width, 1 - insets.right / picture.width, 1};
    const float fy[4] = {0, insets.bottom / picture.height, 1 - insets.top / picture.height, 1};
    const float px[4] = {0, insets.left * shrinkX, size.width - insets.right * shrinkX, size.width};
    const float py[4] = {0, insets.bottom * shrinkY, size.height - insets.top * shrinkY,
                         size.height};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float w = px[col + 1] - px[col];
            float h = py[row + 1] - py[row];
            if (w <= 0 || h <= 0 || fx[col + 1] <= fx[col] || fy[row + 1] <= fy[row]) {
                continue;
            }
            out.addFrameQuad(frame, Rect(px[col], py[row], w, h), fx[col], fy[row], fx[col + 1],
                             fy[row + 1]);
        }
    }
}

void Scale9Sprite::buildQuads(QuadBatch& out) const {
    out.clear();
    if (m_frame) {
        buildNineSlice(*m_frame, getResolvedCapInsets(), getContentSize(), out);
    }
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                        uint8_t displayedOpacity) {
    if (!m_frame) {
        return;
    }
    buildQuads(m_quads);
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    state.grey = m_state == State::GRAY;
    m_quads.draw(renderer, m_frame->getTexture(), nodeToDesign, state);
}

} // namespace engine
