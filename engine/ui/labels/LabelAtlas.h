// A label drawn from a character-map image: fixed cells, starting at a given character.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/render/Texture2D.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/scene/LayoutRules.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5); content size = length x cellWidth by cellHeight (docs/formats.md).
class LabelAtlas : public Node, public LayoutRulesHolder {
public:
    LabelAtlas();
    // Null (logged) when the map image cannot be loaded or a cell size is not positive.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile,
                              int cellWidth, int cellHeight, uint32_t startChar);
    bool initWithString(const std::string& text, const std::string& charMapFile, int cellWidth,
                        int cellHeight, uint32_t startChar);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    int getCellWidth() const { return m_cellWidth; }
    int getCellHeight() const { return m_cellHeight; }
    uint32_t getStartChar() const { return m_startChar; }
    const std::string& getCharMapFile() const { return m_file; }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;
    const QuadBatch& getQuads() const { return m_quads; }

private:
    void relayout();

    std::string m_text;
    std::string m_file;
    RefPtr<Texture2D> m_texture;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    uint32_t m_startChar = 0;
    QuadBatch m_quads;
};

} // namespace engine
