// The engine's text service on FreeType and HarfBuzz: measures and draws text labels with the
// TrueType fonts of the package, on every platform. A character the label's font lacks is
// drawn from the first fallback font that has it (the package's CJK font), so a title in
// Japanese, Chinese or Korean shows its characters rather than boxes.
// Layout follows SDL_ttf's (the desktop's earlier text service): hinted glyphs, the font's
// ascent as the baseline, its line skip between lines, so labels keep their sizes.
// Main thread only.
#pragma once

#include "engine/ui/labels/TextRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class FontRasterizer : public TextRasterizer {
public:
    // The font of a style that names none, and the fonts tried, in order, for a character the
    // style's font lacks. All are found through the file lookup (res/fonts/ in the package).
    static constexpr const char* kDefaultFont = "DejaVuSans-Bold.ttf";
    static constexpr const char* kDefaultFallback = "wqy-microhei.ttc";

    FontRasterizer();
    ~FontRasterizer() override;
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    // False when FreeType could not start; then measure() estimates and rasterize() draws
    // nothing.
    bool isReady() const { return m_library != nullptr; }
    // Replaces the fallback fonts (names for the file lookup, or paths).
    void setFallbackFonts(std::vector<std::string> fonts);

    Size measure(const std::string& text, const TextStyle& style) override;
    Texture2D* rasterize(const std::string& text, const TextStyle& style) override;
    bool canDraw(const std::string& text, const TextStyle& style) override;

    // Characters of `text` (line breaks aside) that no font of the style's chain has: they
    // are drawn as the style font's missing-glyph box.
    std::vector<char32_t> missingCharacters(const std::string& text, const TextStyle& style);

    // The metrics of a style's font in pixels, as SDL_ttf reports them.
    struct Metrics {
        int ascent = 0;
        int descent = 0; // negative below the baseline
        int height = 0;  // ascent - descent, rounded up
        int lineSkip = 0;
    };
    // Zeros when the font cannot be opened.
    Metrics metrics(const TextStyle& style);

    // The font file a style's name resolves to through the file lookup ("" when none).
    static std::string resolveFontPath(const std::string& fontFile);

    struct Face;

private:
    struct Line;
    // The faces of a style, its own first, then the fallbacks; empty when even the default
    // font is missing.
    const std::vector<Face*>& chainFor(const TextStyle& style);
    Face* faceFor(const std::string& path, int pixelSize);
    void layoutLine(const std::vector<Face*>& chain, const std::u32string& text, Line& line);
    int lineWidth(const std::vector<Face*>& chain, const std::string& line);

    void* m_library = nullptr; // FT_Library
    std::vector<std::string> m_fallbackNames;
    std::map<std::string, std::string> m_paths; // font name -> file ("" when not found)
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> m_faces;
    std::map<std::pair<std::string, int>, std::vector<Face*>> m_chains;
    // Widths of lines already measured (lists measure the same titles over and over).
    std::unordered_map<const void*, std::unordered_map<std::string, int>> m_widths;
    std::size_t m_cachedWidths = 0;
    static constexpr std::size_t kMaxCachedWidths = 1u << 16;
};

} // namespace engine
