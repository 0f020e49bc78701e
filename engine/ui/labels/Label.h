// A text label drawn through the installed TextRasterizer (TrueType fonts on the desktop).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/render/Texture2D.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/scene/LayoutRules.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5). Content size = the dimensions when set, else the measured text; it is
// current right after every setter. The texture is made lazily at the next draw. Text colour
// is the node colour (setColor / setTextColor).
class Label : public Node, public LayoutRulesHolder {
public:
    Label();
    static Label* create(const std::string& text = "", const std::string& fontFile = "",
                         float fontSize = 20);
    bool initWithText(const std::string& text, const std::string& fontFile, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return m_style.fontFile; }
    void setFontSize(float size);
    float getFontSize() const { return m_style.fontSize; }
    void setTextColor(const Color3B& color) { setColor(color); }
    void setHorizontalAlignment(TextHAlignment a);
    void setVerticalAlignment(TextVAlignment a);
    TextHAlignment getHorizontalAlignment() const { return m_style.hAlign; }
    TextVAlignment getVerticalAlignment() const { return m_style.vAlign; }
    // 0 x 0 = fit the text.
    void setDimensions(const Size& box);
    const Size& getDimensions() const { return m_style.box; }
    const TextStyle& getStyle() const { return m_style; }

    void releaseDrawCaches() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

private:
    void relayout();

    std::string m_text;
    TextStyle m_style;
    RefPtr<Texture2D> m_texture;
    bool m_textureDirty = true;
    unsigned m_generation = 0;
    QuadBatch m_quads;
};

} // namespace engine
