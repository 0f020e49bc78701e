// The engine's TextRasterizer on SDL2_ttf: measures and draws text labels with TrueType fonts.
// Font files are found through the file lookup, then in the system's DejaVu folder; the
// default font ("") is DejaVu Sans Bold. Main thread only (SDL_ttf is not thread-safe).
#pragma once

#include "engine/ui/labels/TextRasterizer.h"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace desktop {

class SdlTextRasterizer : public engine::TextRasterizer {
public:
    // Where fonts are looked for after the file lookup.
    static constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
    static constexpr const char* kDefaultFont = "DejaVuSans-Bold.ttf";

    SdlTextRasterizer();
    ~SdlTextRasterizer() override;
    SdlTextRasterizer(const SdlTextRasterizer&) = delete;
    SdlTextRasterizer& operator=(const SdlTextRasterizer&) = delete;

    // False when SDL_ttf could not start; measure() then falls back to an estimate and
    // rasterize() draws nothing.
    bool isReady() const { return m_ready; }

    engine::Size measure(const std::string& text, const engine::TextStyle& style) override;
    engine::Texture2D* rasterize(const std::string& text, const engine::TextStyle& style) override;
    bool canDraw(const std::string& text, const engine::TextStyle& style) override;

    // The font file a style's name resolves to ("" when none is found).
    static std::string resolveFontPath(const std::string& fontFile);

private:
    // Opened fonts by (path, pixel size); null when the font cannot be opened (logged once).
    TTF_Font* fontFor(const engine::TextStyle& style);
    // A line's width in the font, shaped once: long lists measure the same texts over and over
    // (each copy of a row, each refill of a filtered list, each visit of the screen).
    int lineWidth(TTF_Font* font, const std::string& line);

    // Widths kept; the cache starts again past this many lines.
    static constexpr std::size_t kMaxCachedWidths = 1u << 16;

    bool m_ready = false;
    // Font names of styles resolved to files once ("" when nothing is found).
    std::map<std::string, std::string> m_paths;
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
    std::unordered_map<TTF_Font*, std::unordered_map<std::string, int>> m_widths;
    std::size_t m_cachedWidths = 0;
};

} // namespace desktop
