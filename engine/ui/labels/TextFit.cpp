// Cutting text to a width.
#include "engine/ui/labels/TextFit.h"

#include <vector>

namespace engine {

std::string fitTextToWidth(const std::string& text, const TextStyle& style, float maxWidth) {
    TextRasterizer* rasterizer = TextRasterizer::getInstance();
    auto fits = [&](const std::string& s) {
        return rasterizer->measure(s, style).width <= maxWidth;
    };
    if (fits(text)) {
        return text;
    }
    const std::string ellipsis = rasterizer->canDraw("\u2026", style) ? "\u2026" : "...";
    // Where each character starts (continuation bytes are 10xxxxxx).
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    auto cut = [&](std::size_t characters) {
        std::string s =
            text.substr(0, characters < starts.size() ? starts[characters] : text.size());
        while (!s.empty() && s.back() == ' ') {
            s.pop_back();
        }
        return s + ellipsis;
    };
    // The most characters whose cut fits: widths grow with the characters kept.
    std::size_t lo = 0;
    std::size_t hi = starts.size();
    if (!fits(cut(0))) {
        return "";
    }
    while (lo + 1 < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fits(cut(mid))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return cut(lo);
}

} // namespace engine
