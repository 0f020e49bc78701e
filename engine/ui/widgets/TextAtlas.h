// A character-map label widget (fixed cells from a PNG, starting at a given character).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/labels/LabelAtlas.h"
#include "engine/ui/widgets/Widget.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5); content size = length x cell width by cell height.
class TextAtlas : public Widget {
public:
    TextAtlas();
    static TextAtlas* create();
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int cellWidth,
                             int cellHeight, const std::string& startChar);

    // False (logged) when the map cannot be loaded; startChar is its first character.
    bool setProperty(const std::string& text, const std::string& charMapFile, int cellWidth,
                     int cellHeight, const std::string& startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    LabelAtlas* getLabel() const { return m_label.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return TextAtlas::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    std::string m_text;
    std::string m_file;
    std::string m_startChar;
    RefPtr<LabelAtlas> m_label;
};

} // namespace engine
