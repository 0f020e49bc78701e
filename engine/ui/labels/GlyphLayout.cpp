// Glyph quads of bitmap-font and character-map labels.
#include "engine/ui/labels/GlyphLayout.h"

#include <algorithm>

namespace engine {

namespace {
Vec2 uv(float x, float y, int tw, int th) {
    return Vec2(tw > 0 ? x / static_cast<float>(tw) : 0, th > 0 ? y / static_cast<float>(th) : 0);
}

void addMissing(std::u32string& missing, char32_t c) {
    if (missing.find(c) == std::u32string::npos) {
        missing.push_back(c);
    }
}
} // namespace

GlyphLayoutResult layoutBMFont(const BMFontConfiguration& font, int tw, int th,
                               const std::string& text, QuadBatch& quads) {
    quads.clear();
    GlyphLayoutResult result;
    std::u32string chars = decodeUtf8(text);
    const float lineHeight = static_cast<float>(font.getLineHeight());
    int lines = 1;
    for (char32_t c : chars) {
        lines += c == U'\n' ? 1 : 0;
    }
    const float height = lineHeight * static_cast<float>(lines);
    float pen = 0;
    float widest = 0;
    int line = 0;
    char32_t previous = 0;
    for (char32_t c : chars) {
        if (c == U'\n') {
            widest = std::max(widest, pen);
            pen = 0;
            ++line;
            previous = 0;
            continue;
        }
        const BMFontGlyph* g = font.glyph(c);
        if (g == nullptr) {
            addMissing(result.missing, c);
            continue;
        }
        if (previous != 0) {
            pen += static_cast<float>(font.kerning(previous, c));
        }
        if (g->width > 0 && g->height > 0) {
            float top =
                height - lineHeight * static_cast<float>(line) - static_cast<float>(g->yoffset);
            Rect r(pen + static_cast<float>(g->xoffset), top - static_cast<float>(g->height),
                   static_cast<float>(g->width), static_cast<float>(g->height));
            float x0 = static_cast<float>(g->x);
            float y0 = static_cast<float>(g->y);
            float x1 = x0 + static_cast<float>(g->width);
            float y1 = y0 + static_cast<float>(g->height);
            quads.addQuad(r, uv(x0, y1, tw, th), uv(x1, y1, tw, th), uv(x0, y0, tw, th),
                          uv(x1, y0, tw, th));
        }
        pen += static_cast<float>(g->xadvance);
        previous = c;
    }
    widest = std::max(widest, pen);
    result.size = Size(widest, chars.empty() ? 0.0f : height);
    if (chars.empty()) {
        result.size = Size(0, 0);
    }
    return result;
}

GlyphLayoutResult layoutCharMap(int tw, int th, int cellWidth, int cellHeight, uint32_t startChar,
                                const std::string& text, QuadBatch& quads) {
    quads.clear();
    GlyphLayoutResult result;
    std::u32string chars = decodeUtf8(text);
    if (cellWidth <= 0 || cellHeight <= 0) {
        return result;
    }
    const int columns = tw / cellWidth;
    const int rows = th / cellHeight;
    const long cells = static_cast<long>(columns) * rows;
    const float cw = static_cast<float>(cellWidth);
    const float ch = static_cast<float>(cellHeight);
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        long index = static_cast<long>(c) - static_cast<long>(startChar);
        if (index < 0 || index >= cells) {
            addMissing(result.missing, c);
            continue;
        }
        float x0 = static_cast<float>(index % columns) * cw;
        float y0 = static_cast<float>(index / columns) * ch;
        Rect r(static_cast<float>(i) * cw, 0, cw, ch);
        quads.addQuad(r, uv(x0, y0 + ch, tw, th), uv(x0 + cw, y0 + ch, tw, th), uv(x0, y0, tw, th),
                      uv(x0 + cw, y0, tw, th));
    }
    result.size = Size(cw * static_cast<float>(chars.size()), chars.empty() ? 0.0f : ch);
    return result;
}

} // namespace engine
