// The service that measures and draws text for text labels. The platform installs one (the
// desktop build uses SDL2_ttf); the headless default measures approximately and draws nothing.
#pragma once

#include "engine/core/math/Math.h"

#include <memory>
#include <string>

namespace engine {

class Texture2D;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

struct TextStyle {
    std::string fontFile; // a .ttf name for the file lookup; "" = the platform's default font
    float fontSize = 20;  // points
    TextHAlignment hAlign = TextHAlignment::CENTER;
    TextVAlignment vAlign = TextVAlignment::CENTER;
    Size box; // 0 x 0: as large as the text; otherwise the text is laid out inside this box
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;

    // Size in points the text needs (before any box); "\n" breaks lines.
    virtual Size measure(const std::string& text, const TextStyle& style) = 0;
    // White text with alpha coverage on a transparent background (colour comes from the
    // label's tint), sized to the box when one is given, else to measure(). One texel is one
    // point. Null when nothing can be drawn (the label then draws nothing).
    // Returns an autoreleased texture.
    virtual Texture2D* rasterize(const std::string& text, const TextStyle& style) = 0;
    // True when the style's font has every character of `text` (so it is not drawn as boxes);
    // the base assumes it has.
    virtual bool canDraw(const std::string& text, const TextStyle& style);

    // The installed service; the headless default until a platform installs its own.
    static TextRasterizer* getInstance();
    // Takes ownership; null restores the headless default. Labels re-rasterize lazily.
    static void setInstance(std::unique_ptr<TextRasterizer> rasterizer);
    // Incremented by setInstance, so labels know their cached texture is stale.
    static unsigned getGeneration();
};

// Headless default: width = 0.6 x fontSize per character of the longest line, height =
// 1.2 x fontSize per line. Draws nothing (rasterize returns null): it keeps layouts sensible
// without a font renderer.
class ApproximateTextRasterizer : public TextRasterizer {
public:
    Size measure(const std::string& text, const TextStyle& style) override;
    Texture2D* rasterize(const std::string& text, const TextStyle& style) override;
};

} // namespace engine
