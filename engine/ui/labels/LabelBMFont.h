// A label drawn with a bitmap font (.fnt + page PNG): the game's number displays.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/render/Texture2D.h"
#include "engine/ui/labels/BMFontConfiguration.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/scene/LayoutRules.h"

#include <memory>
#include <string>

namespace engine {

// Anchor (0.5, 0.5); content size follows the text (docs/formats.md, bitmap fonts).
class LabelBMFont : public Node, public LayoutRulesHolder {
public:
    LabelBMFont();
    // Null (logged) when the font or its page cannot be loaded.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile);
    bool initWithString(const std::string& text, const std::string& fntFile);

    // Lays the text out at once (content size is current after the call). Characters the
    // font lacks are skipped and logged once per text.
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    // Loads another font; false (logged, font kept) on failure.
    bool setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return m_fntFile; }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;
    const QuadBatch& getQuads() const { return m_quads; }

private:
    void relayout();

    std::string m_text;
    std::string m_fntFile;
    std::shared_ptr<const BMFontConfiguration> m_font;
    RefPtr<Texture2D> m_texture;
    QuadBatch m_quads;
};

} // namespace engine
