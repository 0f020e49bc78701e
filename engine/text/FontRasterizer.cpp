// Text labels measured and drawn with FreeType, shaped with HarfBuzz, with fallback fonts.
#include "engine/text/FontRasterizer.h"

#include "engine/base/Log.h"
#include "engine/core/render/Texture2D.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/labels/BMFontConfiguration.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine {

namespace {

// 26.6 fixed point to whole pixels, as SDL_ttf rounds.
int floor26(long v) {
    return static_cast<int>((v & -64) / 64);
}
int ceil26(long v) {
    return floor26(v + 63);
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

int pixelSize(const TextStyle& style) {
    return std::max(1, static_cast<int>(std::lround(style.fontSize)));
}

std::vector<std::u32string> splitLines(const std::u32string& text) {
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

} // namespace

// One font file at one pixel size, with its HarfBuzz font and the glyphs drawn so far.
struct FontRasterizer::Face {
    struct Glyph {
        // Hinted metrics in pixels: left bearing, top bearing, width and rows of the box.
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        bool rendered = false;
        // The coverage bitmap and where it sits against the pen (after rendering).
        int bitmapLeft = 0;
        int bitmapTop = 0;
        int bitmapWidth = 0;
        int bitmapRows = 0;
        std::vector<uint8_t> coverage;
    };

    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    Metrics metrics;
    std::unordered_map<unsigned, Glyph> glyphs;

    ~Face() {
        if (hb != nullptr) {
            hb_font_destroy(hb);
        }
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
    bool has(char32_t c) const { return FT_Get_Char_Index(face, c) != 0; }

    // Metrics (and with `render`, the coverage) of a glyph; null when FreeType fails.
    const Glyph* glyph(unsigned index, bool render) {
        auto [it, added] = glyphs.try_emplace(index);
        Glyph& g = it->second;
        if (added || (render && !g.rendered)) {
            if (FT_Load_Glyph(face, index, kLoadFlags) != 0) {
                glyphs.erase(it);
                return nullptr;
            }
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            const int minx = floor26(m.horiBearingX);
            const int maxx = ceil26(m.horiBearingX + m.width);
            const int maxy = floor26(m.horiBearingY);
            g.left = minx;
            g.width = maxx - minx;
            g.top = maxy;
            g.rows = ceil26(m.height);
            if (render) {
                if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                    return &g;
                }
                const FT_Bitmap& b = face->glyph->bitmap;
                g.bitmapLeft = face->glyph->bitmap_left;
                g.bitmapTop = face->glyph->bitmap_top;
                g.bitmapWidth = static_cast<int>(b.width);
                g.bitmapRows = static_cast<int>(b.rows);
                g.coverage.assign(static_cast<size_t>(g.bitmapWidth) * g.bitmapRows, 0);
                for (int y = 0; y < g.bitmapRows; ++y) {
                    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
                    for (int x = 0; x < g.bitmapWidth; ++x) {
                        uint8_t v = 0;
                        if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
                            v = row[x];
                        } else if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
                            v = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
                        }
                        g.coverage[static_cast<size_t>(y) * g.bitmapWidth + x] = v;
                    }
                }
                g.rendered = true;
            }
        }
        return &g;
    }
};

// One line laid out: every glyph with its face and pen position (26.6), and the line's box.
struct FontRasterizer::Line {
    struct Placed {
        Face* face;
        unsigned index;
        long x; // 26.6, from the line's start
        long y; // 26.6, down from the line's top to the baseline
    };
    std::vector<Placed> glyphs;
    int width = 0;  // pixels
    int xStart = 0; // offset that keeps a glyph left of the pen inside the line
    int yStart = 0; // offset that keeps a glyph above the ascent inside the line
};

FontRasterizer::FontRasterizer() : m_fallbackNames{kDefaultFallback} {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        logError("FontRasterizer: FreeType does not start; text is not drawn");
        return;
    }
    m_library = library;
}

FontRasterizer::~FontRasterizer() {
    m_chains.clear();
    m_faces.clear();
    if (m_library != nullptr) {
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
    }
}

void FontRasterizer::setFallbackFonts(std::vector<std::string> fonts) {
    m_fallbackNames = std::move(fonts);
    m_chains.clear();
    m_widths.clear();
    m_cachedWidths = 0;
}

std::string FontRasterizer::resolveFontPath(const std::string& fontFile) {
    const std::string name = fontFile.empty() ? kDefaultFont : fontFile;
    std::error_code ec;
    if (FileUtils::isAbsolutePath(name)) {
        return std::filesystem::is_regular_file(name, ec) ? name : std::string();
    }
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& candidate : {name, "fonts/" + name}) {
        const std::string found = files->fullPathForFilename(candidate);
        if (!found.empty() && std::filesystem::is_regular_file(found, ec)) {
            return found;
        }
    }
    return {};
}

FontRasterizer::Face* FontRasterizer::faceFor(const std::string& path, int size) {
    const auto key = std::make_pair(path, size);
    if (auto it = m_faces.find(key); it != m_faces.end()) {
        return it->second.get();
    }
    std::unique_ptr<Face> face;
    FT_Face ft = nullptr;
    if (!path.empty() &&
        FT_New_Face(static_cast<FT_Library>(m_library), path.c_str(), 0, &ft) == 0) {
        if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0) != 0 ||
            !FT_IS_SCALABLE(ft)) {
            logError("FontRasterizer: \"%s\" has no scalable outlines at %d px", path.c_str(),
                     size);
            FT_Done_Face(ft);
        } else {
            face = std::make_unique<Face>();
            face->face = ft;
            face->hb = hb_ft_font_create_referenced(ft);
            hb_ft_font_set_load_flags(face->hb, kLoadFlags);
            const FT_Fixed scale = ft->size->metrics.y_scale;
            face->metrics.ascent = ceil26(FT_MulFix(ft->ascender, scale));
            face->metrics.descent = ceil26(FT_MulFix(ft->descender, scale));
            face->metrics.height = ceil26(FT_MulFix(ft->ascender - ft->descender, scale));
            face->metrics.lineSkip = ceil26(FT_MulFix(ft->height, scale));
        }
    } else if (!path.empty()) {
        logError("FontRasterizer: cannot open the font \"%s\"", path.c_str());
    }
    Face* raw = face.get();
    m_faces.emplace(key, std::move(face));
    return raw;
}

const std::vector<FontRasterizer::Face*>& FontRasterizer::chainFor(const TextStyle& style) {
    const int size = pixelSize(style);
    const auto key = std::make_pair(style.fontFile, size);
    if (auto it = m_chains.find(key); it != m_chains.end()) {
        return it->second;
    }
    auto pathOf = [this](const std::string& name) {
        auto resolved = m_paths.find(name);
        if (resolved == m_paths.end()) {
            resolved = m_paths.emplace(name, resolveFontPath(name)).first;
        }
        return resolved->second;
    };
    std::vector<Face*> chain;
    std::string own = pathOf(style.fontFile);
    if (own.empty() && !style.fontFile.empty()) {
        // An unknown font still shows the text, in the default font.
        logWarning("FontRasterizer: font \"%s\" not found, using %s", style.fontFile.c_str(),
                   kDefaultFont);
        own = pathOf("");
    }
    if (Face* face = own.empty() ? nullptr : faceFor(own, size)) {
        chain.push_back(face);
    } else if (own.empty()) {
        logError("FontRasterizer: the default font %s is not in the package", kDefaultFont);
    }
    for (const std::string& name : m_fallbackNames) {
        const std::string path = pathOf(name);
        Face* face = path.empty() ? nullptr : faceFor(path, size);
        if (face != nullptr && std::find(chain.begin(), chain.end(), face) == chain.end()) {
            chain.push_back(face);
        }
    }
    return m_chains.emplace(key, std::move(chain)).first->second;
}

void FontRasterizer::layoutLine(const std::vector<Face*>& chain, const std::u32string& text,
                                Line& line) {
    line = Line{};
    if (chain.empty() || text.empty()) {
        return;
    }
    Face* primary = chain.front();
    const long ascent = static_cast<long>(primary->metrics.ascent) * 64;
    // Runs of characters that one face draws: a character stays in the running face when that
    // face has it (spaces and punctuation between CJK characters), else it goes to the first
    // face of the chain that has it, else to the style's own font (its missing-glyph box).
    long x = 0;
    int minx = 0;
    int maxx = 0;
    int miny = 0;
    size_t start = 0;
    hb_buffer_t* buffer = hb_buffer_create();
    // Kerning off: the desktop's earlier text service (SDL_ttf) shaped without a script, so
    // DejaVu's kerning never applied, and the scene files' boxes were laid out without it
    // (with it "FALLBEAT" is 3 px narrower at 14 px). Marks are still placed.
    const hb_feature_t kern{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                            HB_FEATURE_GLOBAL_END};
    while (start < text.size()) {
        auto pick = [&](char32_t c, Face* running) -> Face* {
            if (running != nullptr && running->has(c)) {
                return running;
            }
            for (Face* f : chain) {
                if (f->has(c)) {
                    return f;
                }
            }
            return primary;
        };
        Face* face = pick(text[start], nullptr);
        size_t end = start + 1;
        while (end < text.size() && pick(text[end], face) == face) {
            ++end;
        }
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                            static_cast<int>(text.size()), static_cast<unsigned>(start),
                            static_cast<int>(end - start));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face->hb, buffer, &kern, 1);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            const Face::Glyph* g = face->glyph(infos[i].codepoint, false);
            const long px = x + positions[i].x_offset;
            const long py = ascent - positions[i].y_offset;
            x += positions[i].x_advance;
            if (g == nullptr) {
                continue;
            }
            line.glyphs.push_back({face, infos[i].codepoint, px, py});
            const int left = floor26(px) + g->left;
            const int top = floor26(py) - g->top;
            minx = std::min(minx, left);
            maxx = std::max(maxx, left + g->width);
            miny = std::min(miny, top);
        }
        start = end;
    }
    hb_buffer_destroy(buffer);
    maxx = std::max(maxx, floor26(x));
    line.width = maxx - minx;
    line.xStart = minx < 0 ? -minx : 0;
    line.yStart = miny < 0 ? -miny : 0;
}

int FontRasterizer::lineWidth(const std::vector<Face*>& chain, const std::string& text) {
    if (text.empty() || chain.empty()) {
        return 0;
    }
    auto& widths = m_widths[chain.front()];
    if (auto it = widths.find(text); it != widths.end()) {
        return it->second;
    }
    Line line;
    layoutLine(chain, decodeUtf8(text), line);
    if (m_cachedWidths >= kMaxCachedWidths) {
        for (auto& [face, kept] : m_widths) {
            kept.clear();
        }
        m_cachedWidths = 0;
    }
    widths.emplace(text, line.width);
    ++m_cachedWidths;
    return line.width;
}

FontRasterizer::Metrics FontRasterizer::metrics(const TextStyle& style) {
    if (!isReady()) {
        return {};
    }
    const auto& chain = chainFor(style);
    return chain.empty() ? Metrics{} : chain.front()->metrics;
}

Size FontRasterizer::measure(const std::string& text, const TextStyle& style) {
    const std::vector<Face*>* chain = isReady() ? &chainFor(style) : nullptr;
    if (chain == nullptr || chain->empty()) {
        return ApproximateTextRasterizer().measure(text, style);
    }
    const auto lines = splitLines(text);
    int width = 0;
    for (const std::string& line : lines) {
        width = std::max(width, lineWidth(*chain, line));
    }
    const int height = chain->front()->metrics.lineSkip * static_cast<int>(lines.size());
    return {static_cast<float>(width), static_cast<float>(height)};
}

std::vector<char32_t> FontRasterizer::missingCharacters(const std::string& text,
                                                        const TextStyle& style) {
    std::vector<char32_t> missing;
    const std::u32string chars = decodeUtf8(text);
    const std::vector<Face*>* chain = isReady() ? &chainFor(style) : nullptr;
    for (char32_t c : chars) {
        if (c == U'\n') {
            continue;
        }
        bool found = false;
        for (size_t i = 0; chain != nullptr && i < chain->size() && !found; ++i) {
            found = (*chain)[i]->has(c);
        }
        if (!found) {
            missing.push_back(c);
        }
    }
    return missing;
}

bool FontRasterizer::canDraw(const std::string& text, const TextStyle& style) {
    return isReady() && !chainFor(style).empty() && missingCharacters(text, style).empty();
}

Texture2D* FontRasterizer::rasterize(const std::string& text, const TextStyle& style) {
    if (!isReady() || text.empty()) {
        return nullptr;
    }
    const std::vector<Face*>& chain = chainFor(style);
    if (chain.empty()) {
        return nullptr;
    }
    const Size natural = measure(text, style);
    const bool boxed = style.box.width > 0 && style.box.height > 0;
    const int outW = static_cast<int>(std::ceil(boxed ? style.box.width : natural.width));
    const int outH = static_cast<int>(std::ceil(boxed ? style.box.height : natural.height));
    if (outW <= 0 || outH <= 0) {
        return nullptr;
    }
    // White with the glyphs' coverage as alpha; the label's tint colours it.
    std::vector<uint8_t> pixels(static_cast<size_t>(outW) * outH * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    }
    const int lineSkip = chain.front()->metrics.lineSkip;
    const auto lines = splitLines(decodeUtf8(text));
    int top = 0;
    if (style.vAlign == TextVAlignment::CENTER) {
        top = (outH - static_cast<int>(natural.height)) / 2;
    } else if (style.vAlign == TextVAlignment::BOTTOM) {
        top = outH - static_cast<int>(natural.height);
    }
    Line line;
    for (size_t li = 0; li < lines.size(); ++li) {
        layoutLine(chain, lines[li], line);
        if (line.glyphs.empty() || line.width <= 0) {
            continue;
        }
        int left = 0;
        if (style.hAlign == TextHAlignment::CENTER) {
            left = (outW - line.width) / 2;
        } else if (style.hAlign == TextHAlignment::RIGHT) {
            left = outW - line.width;
        }
        const int lineTop = top + static_cast<int>(li) * lineSkip;
        for (const Line::Placed& placed : line.glyphs) {
            const Face::Glyph* g = placed.face->glyph(placed.index, true);
            if (g == nullptr || !g->rendered) {
                continue;
            }
            const int gx = left + line.xStart + floor26(placed.x) + g->bitmapLeft;
            const int gy = lineTop + line.yStart + floor26(placed.y) - g->bitmapTop;
            for (int y = 0; y < g->bitmapRows; ++y) {
                const int ty = gy + y;
                if (ty < 0 || ty >= outH) {
                    continue;
                }
                for (int x = 0; x < g->bitmapWidth; ++x) {
                    const int tx = gx + x;
                    if (tx < 0 || tx >= outW) {
                        continue;
                    }
                    uint8_t& a = pixels[(static_cast<size_t>(ty) * outW + tx) * 4 + 3];
                    a = std::max(a, g->coverage[static_cast<size_t>(y) * g->bitmapWidth + x]);
                }
            }
        }
    }
    Texture2D* texture = Texture2D::create(outW, outH, std::move(pixels));
    if (texture != nullptr) {
        texture->setName("text:" + text.substr(0, 32));
    }
    return texture;
}

} // namespace engine
