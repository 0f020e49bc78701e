// SDL2_ttf text measuring and drawing for the engine's text labels.
#include "platform/desktop/render/SdlTextRasterizer.h"

#include "engine/base/Log.h"
#include "engine/core/render/Texture2D.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/labels/BMFontConfiguration.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace desktop {

namespace {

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

int pixelSize(const engine::TextStyle& style) {
    return std::max(1, static_cast<int>(std::lround(style.fontSize)));
}

} // namespace

SdlTextRasterizer::SdlTextRasterizer() {
    // TTF_Init and TTF_Quit are reference counted, so several rasterizers may coexist.
    m_ready = TTF_Init() == 0;
    if (!m_ready) {
        engine::log("SdlTextRasterizer: TTF_Init failed: %s", SDL_GetError());
    }
}

SdlTextRasterizer::~SdlTextRasterizer() {
    for (auto& [key, font] : m_fonts) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    if (m_ready) {
        TTF_Quit();
    }
}

std::string SdlTextRasterizer::resolveFontPath(const std::string& fontFile) {
    const std::string name = fontFile.empty() ? kDefaultFont : fontFile;
    std::error_code ec;
    if (engine::FileUtils::isAbsolutePath(name) && std::filesystem::is_regular_file(name, ec)) {
        return name;
    }
    const std::string found = engine::FileUtils::getInstance()->fullPathForFilename(name);
    if (!found.empty() && std::filesystem::is_regular_file(found, ec)) {
        return found;
    }
    const std::string base = std::filesystem::path(name).filename().string();
    const std::string system = std::string(kSystemFontDir) + base;
    if (std::filesystem::is_regular_file(system, ec)) {
        return system;
    }
    return {};
}

TTF_Font* SdlTextRasterizer::fontFor(const engine::TextStyle& style) {
    if (!m_ready) {
        return nullptr;
    }
    auto resolved = m_paths.find(style.fontFile);
    if (resolved == m_paths.end()) {
        std::string found = resolveFontPath(style.fontFile);
        if (found.empty()) {
            // An unknown font still shows the text, in the default font.
            engine::log("SdlTextRasterizer: font \"%s\" not found, using %s",
                        style.fontFile.c_str(), kDefaultFont);
            found = resolveFontPath("");
        }
        resolved = m_paths.emplace(style.fontFile, found).first;
    }
    const std::string& path = resolved->second;
    const auto key = std::make_pair(path, pixelSize(style));
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) {
        return it->second;
    }
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), key.second);
    if (font == nullptr) {
        engine::log("SdlTextRasterizer: cannot open font \"%s\" (%s) at %d: %s",
                    style.fontFile.c_str(), path.c_str(), key.second, SDL_GetError());
    }
    m_fonts.emplace(key, font);
    return font;
}

int SdlTextRasterizer::lineWidth(TTF_Font* font, const std::string& line) {
    if (line.empty()) {
        return 0;
    }
    auto& widths = m_widths[font];
    if (auto it = widths.find(line); it != widths.end()) {
        return it->second;
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) {
        return 0; // not kept: a failure is not a width
    }
    if (m_cachedWidths >= kMaxCachedWidths) {
        for (auto& [f, kept] : m_widths) {
            kept.clear();
        }
        m_cachedWidths = 0;
    }
    widths.emplace(line, w);
    ++m_cachedWidths;
    return w;
}

bool SdlTextRasterizer::canDraw(const std::string& text, const engine::TextStyle& style) {
    TTF_Font* font = fontFor(style);
    if (font == nullptr) {
        return false;
    }
    for (char32_t c : engine::decodeUtf8(text)) {
        if (c != U'\n' && !TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) {
            return false;
        }
    }
    return true;
}

engine::Size SdlTextRasterizer::measure(const std::string& text, const engine::TextStyle& style) {
    TTF_Font* font = fontFor(style);
    if (font == nullptr) {
        return engine::ApproximateTextRasterizer().measure(text, style);
    }
    const auto lines = splitLines(text);
    int width = 0;
    for (const std::string& line : lines) {
        width = std::max(width, lineWidth(font, line));
    }
    const int height = TTF_FontLineSkip(font) * static_cast<int>(lines.size());
    return {static_cast<float>(width), static_cast<float>(height)};
}

engine::Texture2D* SdlTextRasterizer::rasterize(const std::string& text,
                                                const engine::TextStyle& style) {
    TTF_Font* font = fontFor(style);
    if (font == nullptr || text.empty()) {
        return nullptr;
    }
    const engine::Size natural = measure(text, style);
    const bool boxed = style.box.width > 0 && style.box.height > 0;
    const int outW = static_cast<int>(std::ceil(boxed ? style.box.width : natural.width));
    const int outH = static_cast<int>(std::ceil(boxed ? style.box.height : natural.height));
    if (outW <= 0 || outH <= 0) {
        return nullptr;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(outW) * outH * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    }
    const int lineSkip = TTF_FontLineSkip(font);
    const auto lines = splitLines(text);
    int top = 0;
    if (style.vAlign == engine::TextVAlignment::CENTER) {
        top = (outH - static_cast<int>(natural.height)) / 2;
    } else if (style.vAlign == engine::TextVAlignment::BOTTOM) {
        top = outH - static_cast<int>(natural.height);
    }
    const SDL_Color white{255, 255, 255, 255};
    for (size_t li = 0; li < lines.size(); ++li) {
        if (lines[li].empty()) {
            continue;
        }
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, lines[li].c_str(), white);
        if (rendered == nullptr) {
            engine::log("SdlTextRasterizer: cannot render text: %s", TTF_GetError());
            continue;
        }
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(rendered);
        if (rgba == nullptr) {
            continue;
        }
        int left = 0;
        if (style.hAlign == engine::TextHAlignment::CENTER) {
            left = (outW - rgba->w) / 2;
        } else if (style.hAlign == engine::TextHAlignment::RIGHT) {
            left = outW - rgba->w;
        }
        const int y0 = top + static_cast<int>(li) * lineSkip;
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            const int ty = y0 + y;
            if (ty < 0 || ty >= outH) {
                continue;
            }
            const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
            for (int x = 0; x < rgba->w; ++x) {
                const int tx = left + x;
                if (tx < 0 || tx >= outW) {
                    continue;
                }
                uint8_t& a = pixels[(static_cast<size_t>(ty) * outW + tx) * 4 + 3];
                a = std::max(a, row[x * 4 + 3]);
            }
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    }
    engine::Texture2D* texture = engine::Texture2D::create(outW, outH, std::move(pixels));
    if (texture != nullptr) {
        texture->setName("text:" + text.substr(0, 32));
    }
    return texture;
}

} // namespace desktop
