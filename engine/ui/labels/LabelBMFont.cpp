// Bitmap-font labels.
#include "engine/ui/labels/LabelBMFont.h"

#include "engine/base/Log.h"
#include "engine/ui/labels/GlyphLayout.h"
#include "engine/ui/textures/TextureCache.h"

namespace engine {

LabelBMFont::LabelBMFont() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile) {
    auto* label = new LabelBMFont();
    if (!label->initWithString(text, fntFile)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile) {
    if (!Node::init() || !setFntFile(fntFile)) {
        return false;
    }
    setString(text);
    return true;
}

bool LabelBMFont::setFntFile(const std::string& fntFile) {
    auto font = BMFontConfiguration::load(fntFile);
    if (!font) {
        return false;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(font->getPagePath());
    if (texture == nullptr) {
        return false;
    }
    m_font = font;
    m_texture = texture;
    m_fntFile = fntFile;
    relayout();
    return true;
}

void LabelBMFont::setString(const std::string& text) {
    if (text == m_text && !m_quads.empty()) {
        return;
    }
    m_text = text;
    relayout();
}

void LabelBMFont::relayout() {
    if (!m_font || !m_texture) {
        return;
    }
    GlyphLayoutResult r =
        layoutBMFont(*m_font, m_texture->getWidth(), m_texture->getHeight(), m_text, m_quads);
    if (!r.missing.empty()) {
        logWarning("LabelBMFont: font \"%s\" lacks %zu character(s) of \"%s\"", m_fntFile.c_str(),
                   r.missing.size(), m_text.c_str());
    }
    setContentSize(r.size);
}

void LabelBMFont::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                       uint8_t displayedOpacity) {
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    m_quads.draw(renderer, m_texture.get(), nodeToDesign, state);
}

} // namespace engine
