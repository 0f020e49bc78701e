// A parsed AngelCode BMFont text file (.fnt): glyph rectangles, advances and kerning.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

struct BMFontGlyph {
    int x = 0, y = 0, width = 0, height = 0; // texture pixels, top-left origin
    int xoffset = 0, yoffset = 0;            // from the pen position at the line's top
    int xadvance = 0;
};

// Immutable once parsed. Shared by every label of the same font file (see the cache below).
class BMFontConfiguration {
public:
    // Parses .fnt text. Logs an error naming `what` and returns nullopt when `common` or the
    // page line is missing, a value is not a number, or the font has more than one page.
    static std::optional<BMFontConfiguration> parse(const std::string& text,
                                                    const std::string& what);
    // Loads through FileUtils, caches by full path; null (logged) on failure.
    static std::shared_ptr<const BMFontConfiguration> load(const std::string& fntFile);
    static void purgeCache();

    int getLineHeight() const { return m_lineHeight; }
    int getBase() const { return m_base; }
    const std::string& getPageFile() const { return m_pageFile; }
    // Full path of the page texture (beside the .fnt, else through the lookup); set by load().
    const std::string& getPagePath() const { return m_pagePath; }
    const BMFontGlyph* glyph(uint32_t codePoint) const;
    int kerning(uint32_t first, uint32_t second) const;
    size_t glyphCount() const { return m_glyphs.size(); }

private:
    int m_lineHeight = 0;
    int m_base = 0;
    std::string m_pageFile;
    std::string m_pagePath;
    std::unordered_map<uint32_t, BMFontGlyph> m_glyphs;
    std::map<std::pair<uint32_t, uint32_t>, int> m_kerning;
};

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string decodeUtf8(const std::string& text);

} // namespace engine
