// A bitmap-number label widget (.fnt font): the game's score, level, gold and timer numbers.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/labels/LabelBMFont.h"
#include "engine/ui/widgets/Widget.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5); content size follows the text. Without a font it keeps its text and
// draws nothing.
class TextBMFont : public Widget {
public:
    TextBMFont();
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);

    // False (logged) when the font cannot be loaded; the previous font stays.
    bool setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const;
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    LabelBMFont* getLabel() const { return m_label.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return TextBMFont::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    std::string m_text;
    RefPtr<LabelBMFont> m_label;
};

} // namespace engine
