// Text layout into textured quads for bitmap-font and character-map labels.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/ui/labels/BMFontConfiguration.h"
#include "engine/ui/nodes/QuadBatch.h"

#include <string>

namespace engine {

struct GlyphLayoutResult {
    Size size;              // content size the text needs
    std::u32string missing; // characters the font or map lacks (skipped), in order of use
};

// BMFont: lines top to bottom, each lineHeight high; glyphs left-aligned from x = 0; "\n"
// breaks lines. Width = the longest line's advance (xadvance + kerning of each glyph).
// Appends one quad per visible glyph, in text order, to `quads` (cleared first).
GlyphLayoutResult layoutBMFont(const BMFontConfiguration& font, int textureWidth, int textureHeight,
                               const std::string& text, QuadBatch& quads);

// Character map: one cell per character, left to right; cells are read row by row from the
// map image; character c is cell c - startChar. Size = length * cellWidth by cellHeight.
GlyphLayoutResult layoutCharMap(int textureWidth, int textureHeight, int cellWidth, int cellHeight,
                                uint32_t startChar, const std::string& text, QuadBatch& quads);

} // namespace engine
