// The text rasterizer service and its headless default.
#include "engine/ui/labels/TextRasterizer.h"

#include "engine/base/Lifetime.h"
#include "engine/ui/labels/BMFontConfiguration.h"

#include <algorithm>

namespace engine {

namespace {
std::unique_ptr<TextRasterizer>& slot() {
    static std::unique_ptr<TextRasterizer> instance;
    return instance;
}
unsigned generation = 0;
constexpr const char* kServiceName = "TextRasterizer";

void install(std::unique_ptr<TextRasterizer> rasterizer) {
    const bool had = slot() != nullptr;
    slot() = std::move(rasterizer);
    ++generation;
    if (had && !slot()) {
        Lifetime::remove(kServiceName);
    } else if (!had && slot()) {
        Lifetime::add(kServiceName, [] {
            slot().reset();
            ++generation;
        });
    }
}
} // namespace

TextRasterizer* TextRasterizer::getInstance() {
    if (!slot()) {
        install(std::make_unique<ApproximateTextRasterizer>());
    }
    return slot().get();
}

void TextRasterizer::setInstance(std::unique_ptr<TextRasterizer> rasterizer) {
    install(std::move(rasterizer));
}

bool TextRasterizer::canDraw(const std::string&, const TextStyle&) {
    return true;
}

unsigned TextRasterizer::getGeneration() {
    return generation;
}

Size ApproximateTextRasterizer::measure(const std::string& text, const TextStyle& style) {
    std::u32string chars = decodeUtf8(text);
    if (chars.empty()) {
        return Size(0, 0);
    }
    size_t longest = 0;
    size_t current = 0;
    int lines = 1;
    for (char32_t c : chars) {
        if (c == U'\n') {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
        } else {
            ++current;
        }
    }
    longest = std::max(longest, current);
    return Size(0.6f * style.fontSize * static_cast<float>(longest),
                1.2f * style.fontSize * static_cast<float>(lines));
}

Texture2D* ApproximateTextRasterizer::rasterize(const std::string&, const TextStyle&) {
    return nullptr;
}

} // namespace engine
