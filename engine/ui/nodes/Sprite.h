// A node that shows a sprite frame (a picture from a sheet or a whole image file).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/scene/LayoutRules.h"
#include "engine/ui/textures/SpriteFrame.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5). Content size = the frame's untrimmed size, set whenever the frame
// changes; a content size set afterwards stretches the picture to it. Retains its frame.
class Sprite : public Node, public LayoutRulesHolder {
public:
    Sprite();
    // An empty sprite (draws nothing until it gets a frame).
    static Sprite* create();
    // From an image file found through FileUtils; null (logged) when it cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // From the sprite-frame cache; null (logged) when the name is unknown.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    bool init() override;
    bool initWithFile(const std::string& filename);
    bool initWithTexture(Texture2D* texture);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& frameName);

    // Shows another frame; content size becomes its untrimmed size. Null clears the picture.
    virtual void setSpriteFrame(SpriteFrame* frame);
    // By cache name; an unknown name is logged and the current frame kept.
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    // Replaces the picture with a whole image file; false (logged, frame kept) on failure.
    bool setTexture(const std::string& filename);
    Texture2D* getTexture() const { return m_frame ? m_frame->getTexture() : nullptr; }

    void setFlippedX(bool flipped) { m_flippedX = flipped; }
    void setFlippedY(bool flipped) { m_flippedY = flipped; }
    bool isFlippedX() const { return m_flippedX; }
    bool isFlippedY() const { return m_flippedY; }
    void setBlendMode(BlendMode mode) { m_blend = mode; }
    BlendMode getBlendMode() const { return m_blend; }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

private:
    RefPtr<SpriteFrame> m_frame;
    bool m_flippedX = false;
    bool m_flippedY = false;
    BlendMode m_blend = BlendMode::Alpha;
    QuadBatch m_quads;
};

} // namespace engine
