// Panels with background and clipping.
#include "engine/ui/widgets/Layout.h"

#include "engine/core/render/Renderer.h"

namespace engine {

Layout::Layout() {
    setAnchorPoint(Vec2(0, 0));
}

Layout* Layout::create() {
    auto* l = new Layout();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

void Layout::setBackGroundColor(const Color3B& color, uint8_t opacity) {
    m_backgroundColor = Color4B(color, opacity);
}

void Layout::setBackGroundImage(SpriteFrame* frame, std::optional<CapInsets> insets) {
    m_backgroundImage = frame;
    m_backgroundInsets = insets;
}

void Layout::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* l = dynamic_cast<const Layout*>(model)) {
        m_backgroundColor = l->m_backgroundColor;
        m_backgroundImage = l->m_backgroundImage;
        m_backgroundInsets = l->m_backgroundInsets;
        m_clipping = l->m_clipping;
    }
}

void Layout::visit(Renderer& renderer, const AffineTransform& parentToDesign,
                   uint8_t parentOpacity) {
    if (!m_clipping || !isVisible()) {
        Widget::visit(renderer, parentToDesign, parentOpacity);
        return;
    }
    AffineTransform toDesign = getNodeToParentTransform().concat(parentToDesign);
    const Size& s = getContentSize();
    renderer.pushClip(toDesign.apply(Rect(0, 0, s.width, s.height)));
    Widget::visit(renderer, parentToDesign, parentOpacity);
    renderer.popClip();
}

void Layout::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                  uint8_t displayedOpacity) {
    const Size& s = getContentSize();
    if (m_backgroundColor && m_backgroundColor->a > 0) {
        Color4B c = *m_backgroundColor;
        c.a = static_cast<uint8_t>(c.a * displayedOpacity / 255);
        renderer.fillRect(Rect(0, 0, s.width, s.height), nodeToDesign, c);
    }
    if (m_backgroundImage) {
        m_quads.clear();
        if (m_backgroundInsets) {
            buildNineSlice(*m_backgroundImage,
                           resolveCapInsets(*m_backgroundInsets, m_backgroundImage->getRect().size),
                           s, m_quads);
        } else {
            m_quads.addFrameQuad(*m_backgroundImage, Rect(0, 0, s.width, s.height), 0, 0, 1, 1);
        }
        DrawState state;
        state.tint = getDisplayedTint(displayedOpacity);
        m_quads.draw(renderer, m_backgroundImage->getTexture(), nodeToDesign, state);
    }
}

} // namespace engine
