// Bitmap-number label widgets over LabelBMFont.
#include "engine/ui/widgets/TextBMFont.h"

namespace engine {

TextBMFont::TextBMFont() = default;

TextBMFont* TextBMFont::create() {
    auto* t = new TextBMFont();
    if (!t->init()) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
    TextBMFont* t = create();
    if (t) {
        t->m_text = text;
        t->setFntFile(fntFile);
    }
    return t;
}

bool TextBMFont::setFntFile(const std::string& fntFile) {
    LabelBMFont* label = LabelBMFont::create(m_text, fntFile);
    if (label == nullptr) {
        return false;
    }
    m_label = label;
    setContentSize(m_label->getContentSize());
    return true;
}

const std::string& TextBMFont::getFntFile() const {
    static const std::string none;
    return m_label ? m_label->getFntFile() : none;
}

void TextBMFont::setString(const std::string& text) {
    m_text = text;
    if (m_label) {
        m_label->setString(text);
        setContentSize(m_label->getContentSize());
    }
}

void TextBMFont::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* t = dynamic_cast<const TextBMFont*>(model)) {
        m_text = t->m_text;
        if (t->m_label) {
            setFntFile(t->m_label->getFntFile());
        }
    }
}

void TextBMFont::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                      uint8_t displayedOpacity) {
    if (m_label) {
        m_label->setColor(getDisplayedColor());
        m_label->draw(renderer, nodeToDesign, displayedOpacity);
    }
}

} // namespace engine
