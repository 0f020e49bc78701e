// A text-label widget (TrueType text through the TextRasterizer service).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/widgets/Widget.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5). Content size follows the text unless a text area is set
// (setTextAreaSize), in which the text is aligned. Text colour = the node colour.
class Text : public Widget {
public:
    Text();
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontFile, float fontSize);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return m_label->getString(); }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return m_label->getFontFile(); }
    void setFontSize(float size);
    float getFontSize() const { return m_label->getFontSize(); }
    void setTextColor(const Color3B& color) { setColor(color); }
    void setTextHorizontalAlignment(TextHAlignment a) { m_label->setHorizontalAlignment(a); }
    void setTextVerticalAlignment(TextVAlignment a) { m_label->setVerticalAlignment(a); }
    TextHAlignment getTextHorizontalAlignment() const { return m_label->getHorizontalAlignment(); }
    TextVAlignment getTextVerticalAlignment() const { return m_label->getVerticalAlignment(); }
    // 0 x 0 returns to fitting the text.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return m_label->getDimensions(); }
    Label* getLabel() const { return m_label.get(); }

    void releaseDrawCaches() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return Text::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    void syncSize();
    RefPtr<Label> m_label;
};

} // namespace engine
