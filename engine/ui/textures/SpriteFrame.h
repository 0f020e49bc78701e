// A named picture inside a texture: its rectangle, rotation in the sheet, trim offset and
// untrimmed size.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/Ref.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/render/Texture2D.h"

namespace engine {

// Immutable after creation; retains its texture.
class SpriteFrame : public Ref {
public:
    // rect: texture pixels, top-left origin, the frame's displayed (unrotated) trimmed size.
    // rotated: stored a quarter turn clockwise (occupies rect.x, rect.y, h x w in the texture).
    // offset: trimmed centre minus untrimmed centre, points, y up. originalSize: untrimmed.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    // The whole texture as one frame.
    static SpriteFrame* createWithTexture(Texture2D* texture);
    bool init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
              const Size& originalSize);

    Texture2D* getTexture() const { return m_texture.get(); }
    const Rect& getRect() const { return m_rect; }
    bool isRotated() const { return m_rotated; }
    const Vec2& getOffset() const { return m_offset; }
    const Size& getOriginalSize() const { return m_originalSize; }

    // Where the trimmed picture sits inside the untrimmed box (points, lower-left origin).
    Rect getTrimmedRectInOriginal() const;
    // Texture coordinate (0..1, top-left origin) of the point (fx, fy) of the trimmed picture,
    // fx 0..1 left to right, fy 0..1 bottom to top; honours rotation.
    Vec2 uvAt(float fx, float fy) const;

private:
    RefPtr<Texture2D> m_texture;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
};

} // namespace engine
