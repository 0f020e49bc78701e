// Text labels over the TextRasterizer service.
#include "engine/ui/labels/Label.h"

#include <algorithm>

namespace engine {

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize) {
    auto* label = new Label();
    if (!label->initWithText(text, fontFile, fontSize)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool Label::initWithText(const std::string& text, const std::string& fontFile, float fontSize) {
    if (!Node::init()) {
        return false;
    }
    m_text = text;
    m_style.fontFile = fontFile;
    m_style.fontSize = fontSize > 0 ? fontSize : 20;
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text != m_text) {
        m_text = text;
        relayout();
    }
}

void Label::setFontFile(const std::string& fontFile) {
    m_style.fontFile = fontFile;
    relayout();
}

void Label::setFontSize(float size) {
    if (size > 0) {
        m_style.fontSize = size;
        relayout();
    }
}

void Label::setHorizontalAlignment(TextHAlignment a) {
    m_style.hAlign = a;
    m_textureDirty = true;
}

void Label::setVerticalAlignment(TextVAlignment a) {
    m_style.vAlign = a;
    m_textureDirty = true;
}

void Label::setDimensions(const Size& box) {
    m_style.box = Size(std::max(0.0f, box.width), std::max(0.0f, box.height));
    relayout();
}

void Label::relayout() {
    Size measured = TextRasterizer::getInstance()->measure(m_text, m_style);
    bool boxed = m_style.box.width > 0 && m_style.box.height > 0;
    setContentSize(boxed ? m_style.box : measured);
    m_textureDirty = true;
}

void Label::releaseDrawCaches() {
    m_texture.reset();
    m_textureDirty = true;
    Node::releaseDrawCaches();
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                 uint8_t displayedOpacity) {
    if (m_generation != TextRasterizer::getGeneration()) {
        m_generation = TextRasterizer::getGeneration();
        relayout();
    }
    if (m_textureDirty) {
        m_textureDirty = false;
        m_texture =
            m_text.empty() ? nullptr : TextRasterizer::getInstance()->rasterize(m_text, m_style);
    }
    if (!m_texture) {
        return;
    }
    // The texture is drawn at its own size, placed in the content box by the alignment.
    const Size& box = getContentSize();
    float w = static_cast<float>(m_texture->getWidth());
    float h = static_cast<float>(m_texture->getHeight());
    float x = 0;
    float y = 0;
    if (m_style.hAlign == TextHAlignment::CENTER) {
        x = (box.width - w) * 0.5f;
    } else if (m_style.hAlign == TextHAlignment::RIGHT) {
        x = box.width - w;
    }
    if (m_style.vAlign == TextVAlignment::CENTER) {
        y = (box.height - h) * 0.5f;
    } else if (m_style.vAlign == TextVAlignment::TOP) {
        y = box.height - h;
    }
    m_quads.clear();
    m_quads.addQuad(Rect(x, y, w, h), Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 0));
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    m_quads.draw(renderer, m_texture.get(), nodeToDesign, state);
}

} // namespace engine
