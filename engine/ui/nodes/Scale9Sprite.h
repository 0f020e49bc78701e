// A nine-slice sprite: corners keep their size, edges and centre stretch to the content size.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/scene/LayoutRules.h"
#include "engine/ui/textures/SpriteFrame.h"

#include <string>

namespace engine {

// Cap sizes in points of the picture. A negative side means "a third of the picture".
struct CapInsets {
    float left = -1, right = -1, top = -1, bottom = -1;
    bool operator==(const CapInsets&) const = default;
};

// Anchor (0.5, 0.5); content size starts as the picture's size. The slices are cut from the
// frame's trimmed picture (nine-slice pictures should not be trimmed in their sheet). When the
// content is smaller than the two caps of an axis, both caps shrink in proportion.
// The grey state draws the same geometry desaturated.
class Scale9Sprite : public Node, public LayoutRulesHolder {
public:
    enum class State { NORMAL, GRAY };

    Scale9Sprite();
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& filename, const CapInsets& insets = {});
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const CapInsets& insets = {});
    // Null (logged) for an unknown frame name.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName,
                                                   const CapInsets& insets = {});
    bool initWithSpriteFrame(SpriteFrame* frame, const CapInsets& insets);

    // Keeps the content size unless the sprite had none.
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    void setCapInsets(const CapInsets& insets) { m_insets = insets; }
    const CapInsets& getCapInsets() const { return m_insets; }
    // The insets with defaults resolved against the picture.
    CapInsets getResolvedCapInsets() const;

    void setState(State state) { m_state = state; }
    State getState() const { return m_state; }
    bool isGrey() const { return m_state == State::GRAY; }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;
    // The quads of the current size (rebuilt by draw); for tests and the batch of a widget.
    void buildQuads(QuadBatch& out) const;

private:
    RefPtr<SpriteFrame> m_frame;
    CapInsets m_insets;
    State m_state = State::NORMAL;
    QuadBatch m_quads;
};

// Nine-slice quads of `frame` stretched over `size` (shared with widgets).
void buildNineSlice(const SpriteFrame& frame, const CapInsets& resolvedInsets, const Size& size,
                    QuadBatch& out);
CapInsets resolveCapInsets(const CapInsets& insets, const Size& picture);

} // namespace engine
