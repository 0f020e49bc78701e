// Character-map labels.
#include "engine/ui/labels/LabelAtlas.h"

#include "engine/base/Log.h"
#include "engine/ui/labels/GlyphLayout.h"
#include "engine/ui/textures/TextureCache.h"

namespace engine {

LabelAtlas::LabelAtlas() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile,
                               int cellWidth, int cellHeight, uint32_t startChar) {
    auto* label = new LabelAtlas();
    if (!label->initWithString(text, charMapFile, cellWidth, cellHeight, startChar)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile,
                                int cellWidth, int cellHeight, uint32_t startChar) {
    if (!Node::init()) {
        return false;
    }
    if (cellWidth <= 0 || cellHeight <= 0) {
        logError("LabelAtlas: \"%s\": cell size %dx%d must be positive", charMapFile.c_str(),
                 cellWidth, cellHeight);
        return false;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(charMapFile);
    if (texture == nullptr) {
        return false;
    }
    if (texture->getWidth() < cellWidth || texture->getHeight() < cellHeight) {
        logError("LabelAtlas: \"%s\" (%dx%d) is smaller than one %dx%d cell", charMapFile.c_str(),
                 texture->getWidth(), texture->getHeight(), cellWidth, cellHeight);
        return false;
    }
    m_texture = texture;
    m_file = charMapFile;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_startChar = startChar;
    m_text = text;
    relayout();
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    m_text = text;
    relayout();
}

void LabelAtlas::relayout() {
    GlyphLayoutResult r = layoutCharMap(m_texture->getWidth(), m_texture->getHeight(), m_cellWidth,
                                        m_cellHeight, m_startChar, m_text, m_quads);
    if (!r.missing.empty()) {
        logWarning("LabelAtlas: map \"%s\" lacks %zu character(s) of \"%s\"", m_file.c_str(),
                   r.missing.size(), m_text.c_str());
    }
    setContentSize(r.size);
}

void LabelAtlas::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                      uint8_t displayedOpacity) {
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    m_quads.draw(renderer, m_texture.get(), nodeToDesign, state);
}

} // namespace engine
