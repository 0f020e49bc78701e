// The kit's self-removing toast: a sprite that pops up, stays, fades and takes itself out of the
// scene tree.
#pragma once

#include "engine/ui/nodes/Sprite.h"

#include <string>

namespace engine {
class SpriteFrame;
}

// Ownership: autoreleased by its factories; the caller adds it to a parent, and it removes itself
// from that parent 1.6 s after tipAtion(), which frees it. Children added to it ride along with
// its scale and position. Main thread only.
class Lumo_TipSprite : public engine::Sprite {
public:
    // From the sprite-frame cache; an unknown name logs "Invalid spriteFrameName: %s" and yields
    // null.
    static Lumo_TipSprite* createWithSpriteFrameName(const std::string& frameName);
    // Null when `frame` is null or set-up fails (nothing leaked).
    static Lumo_TipSprite* createWithSpriteFrame(engine::SpriteFrame* frame);

    // Grows from scale 0 and fades in (0.3 s), stays 0.8 s, fades out (0.5 s), removes itself.
    void tipAtion();

protected:
    Lumo_TipSprite() = default;
    ENGINE_ALLOW_CREATE;
    using engine::Sprite::init;
    bool init(engine::SpriteFrame* frame);
};
