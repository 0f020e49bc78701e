// Text-label widgets over Label.
#include "engine/ui/widgets/Text.h"

namespace engine {

Text::Text() = default;

Text* Text::create() {
    auto* t = new Text();
    if (!t->init()) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

Text* Text::create(const std::string& text, const std::string& fontFile, float fontSize) {
    Text* t = create();
    if (t) {
        t->setFontName(fontFile);
        t->setFontSize(fontSize);
        t->setString(text);
    }
    return t;
}

bool Text::init() {
    if (!Widget::init()) {
        return false;
    }
    m_label = Label::create("", "", 20);
    return m_label != nullptr;
}

void Text::syncSize() {
    setContentSize(m_label->getContentSize());
}

void Text::setString(const std::string& text) {
    m_label->setString(text);
    syncSize();
}

void Text::setFontName(const std::string& fontFile) {
    m_label->setFontFile(fontFile);
    syncSize();
}

void Text::setFontSize(float size) {
    m_label->setFontSize(size);
    syncSize();
}

void Text::setTextAreaSize(const Size& size) {
    m_label->setDimensions(size);
    syncSize();
}

void Text::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* t = dynamic_cast<const Text*>(model)) {
        const Label& l = *t->m_label;
        m_label->setFontFile(l.getFontFile());
        m_label->setFontSize(l.getFontSize());
        m_label->setHorizontalAlignment(l.getHorizontalAlignment());
        m_label->setVerticalAlignment(l.getVerticalAlignment());
        m_label->setDimensions(l.getDimensions());
        m_label->setString(l.getString());
        syncSize();
    }
}

void Text::releaseDrawCaches() {
    m_label->releaseDrawCaches(); // drawn by this widget, not in the tree
    Widget::releaseDrawCaches();
}

void Text::draw(Renderer& renderer, const AffineTransform& nodeToDesign, uint8_t displayedOpacity) {
    // The label is not in the tree: it takes this widget's displayed colour and size.
    m_label->setColor(getDisplayedColor());
    if (!(getContentSize() == m_label->getContentSize()) && m_label->getDimensions() == Size()) {
        m_label->setDimensions(getContentSize());
    }
    m_label->draw(renderer, nodeToDesign, displayedOpacity);
}

} // namespace engine
