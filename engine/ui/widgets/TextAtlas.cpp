// Character-map label widgets over LabelAtlas.
#include "engine/ui/widgets/TextAtlas.h"

#include "engine/base/Log.h"
#include "engine/ui/labels/BMFontConfiguration.h"

namespace engine {

TextAtlas::TextAtlas() = default;

TextAtlas* TextAtlas::create() {
    auto* t = new TextAtlas();
    if (!t->init()) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int cellWidth,
                             int cellHeight, const std::string& startChar) {
    TextAtlas* t = create();
    if (t) {
        t->setProperty(text, charMapFile, cellWidth, cellHeight, startChar);
    }
    return t;
}

bool TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int cellWidth,
                            int cellHeight, const std::string& startChar) {
    m_text = text;
    std::u32string first = decodeUtf8(startChar);
    if (first.size() != 1) {
        logError("TextAtlas: start character \"%s\" of \"%s\" must be one character",
                 startChar.c_str(), charMapFile.c_str());
        return false;
    }
    LabelAtlas* label = LabelAtlas::create(text, charMapFile, cellWidth, cellHeight, first[0]);
    if (label == nullptr) {
        return false;
    }
    m_label = label;
    m_file = charMapFile;
    m_startChar = startChar;
    setContentSize(m_label->getContentSize());
    return true;
}

void TextAtlas::setString(const std::string& text) {
    m_text = text;
    if (m_label) {
        m_label->setString(text);
        setContentSize(m_label->getContentSize());
    }
}

void TextAtlas::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* t = dynamic_cast<const TextAtlas*>(model)) {
        m_text = t->m_text;
        if (t->m_label) {
            setProperty(t->m_text, t->m_file, t->m_label->getCellWidth(),
                        t->m_label->getCellHeight(), t->m_startChar);
        }
    }
}

void TextAtlas::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                     uint8_t displayedOpacity) {
    if (m_label) {
        m_label->setColor(getDisplayedColor());
        m_label->draw(renderer, nodeToDesign, displayedOpacity);
    }
}

} // namespace engine
