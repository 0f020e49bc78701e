// A panel: a widget container with an optional background colour or picture and clipping.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/textures/SpriteFrame.h"
#include "engine/ui/widgets/Widget.h"

#include <optional>

namespace engine {

// Anchor (0, 0); not touch-enabled by default. With clipping on, its children are drawn only
// inside its content rectangle and touches outside it reach none of them.
class Layout : public Widget {
public:
    Layout();
    static Layout* create();

    void setBackGroundColor(const Color3B& color, uint8_t opacity = 255);
    void removeBackGroundColor() { m_backgroundColor.reset(); }
    bool hasBackGroundColor() const { return m_backgroundColor.has_value(); }
    Color4B getBackGroundColor() const { return m_backgroundColor.value_or(Color4B(0, 0, 0, 0)); }
    // Stretched to the content size; nine-sliced when `insets` is given. Null removes it.
    void setBackGroundImage(SpriteFrame* frame, std::optional<CapInsets> insets = std::nullopt);
    SpriteFrame* getBackGroundImage() const { return m_backgroundImage.get(); }

    void setClippingEnabled(bool enabled) { m_clipping = enabled; }
    bool isClippingEnabled() const override { return m_clipping; }

    void visit(Renderer& renderer, const AffineTransform& parentToDesign,
               uint8_t parentOpacity) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return Layout::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    std::optional<Color4B> m_backgroundColor;
    RefPtr<SpriteFrame> m_backgroundImage;
    std::optional<CapInsets> m_backgroundInsets;
    bool m_clipping = false;
    QuadBatch m_quads;
};

} // namespace engine
