// Sprite frames: texture sub-rectangles with trim and rotation.
#include "engine/ui/textures/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    return createAndInit<SpriteFrame>(texture, rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return nullptr;
    }
    Size size = texture->getContentSize();
    return create(texture, Rect(0, 0, size.width, size.height), false, Vec2(), size);
}

bool SpriteFrame::init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                       const Size& originalSize) {
    if (texture == nullptr || rect.size.width < 0 || rect.size.height < 0) {
        return false;
    }
    m_texture = texture;
    m_rect = rect;
    m_rotated = rotated;
    m_offset = offset;
    m_originalSize = originalSize;
    return true;
}

Rect SpriteFrame::getTrimmedRectInOriginal() const {
    float w = m_rect.size.width;
    float h = m_rect.size.height;
    return Rect((m_originalSize.width - w) * 0.5f + m_offset.x,
                (m_originalSize.height - h) * 0.5f + m_offset.y, w, h);
}

Vec2 SpriteFrame::uvAt(float fx, float fy) const {
    float tw = static_cast<float>(m_texture->getWidth());
    float th = static_cast<float>(m_texture->getHeight());
    float w = m_rect.size.width;
    float h = m_rect.size.height;
    float texelX = 0;
    float texelY = 0;
    if (m_rotated) {
        // Turned clockwise: the picture's left edge is the region's top edge and its bottom
        // edge the region's left edge.
        texelX = m_rect.origin.x + fy * h;
        texelY = m_rect.origin.y + fx * w;
    } else {
        texelX = m_rect.origin.x + fx * w;
        texelY = m_rect.origin.y + (1.0f - fy) * h;
    }
    return Vec2(tw > 0 ? texelX / tw : 0, th > 0 ? texelY / th : 0);
}

} // namespace engine
