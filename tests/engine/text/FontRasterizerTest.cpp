// The text service over the package's fonts: titles in every script the game meets are drawn
// with real glyphs (none is a font's missing-glyph box), layout in boxes and lines, and the
// failures a package can have (an unknown font, no fonts at all).
#include "engine/text/FontRasterizer.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/render/Texture2D.h"
#include "engine/files/FileUtils.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::FontRasterizer;
using engine::TextStyle;

// Draws strings with the package's fonts and judges the results by glyph reports, measured sizes
// and the pixels that carry ink. Before each test the fixture resets the engine, registers the
// resource directory and requires the rasterizer to be ready; the tests then share its rasterizer
// and 28-point style. inkOf turns a drawn texture into a pixel count and a bounding box, so a test
// can tell a blank texture from a drawn one and see where in a box the text landed.
struct Ink {
    // The minimums start huge and the maximums at -1, so the first inked pixel replaces all four.
    // With no ink the box stays inverted, so its edges mean nothing unless pixels is above zero.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int pixels = 0;
    bool any() const { return pixels > 0; }
};

Ink inkOf(const engine::Texture2D& texture) {
    Ink ink;
    const auto& px = texture.getPixels();
    for (int y = 0; y < texture.getHeight(); ++y) {
        for (int x = 0; x < texture.getWidth(); ++x) {
            // Pixels are four bytes in row order, and +3 picks the alpha: in a 300-wide texture, x
            // = 2, y = 1 reads byte (300 + 2) * 4 + 3 = 1211. The threshold leaves out the faint
            // fringe of smoothed edges.
            if (px[(static_cast<size_t>(y) * texture.getWidth() + x) * 4 + 3] > 96) {
                ++ink.pixels;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

class FontRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Search paths outlive a test, so they are cleared before this one adds its own.
        engine::shutdown();
        engine::FileUtils::getInstance()->addSearchPath(std::string(FALLBEAT_SOURCE_DIR) + "/res");
        // The rasterizer is built with the fixture, before the path above exists, so its fonts
        // have to be found by this call at the latest. A fatal failure here makes gtest skip the
        // test body.
        ASSERT_TRUE(text.isReady());
        style.fontSize = 28;
    }
    void TearDown() override { engine::shutdown(); }

    FontRasterizer text;
    TextStyle style;
};

TEST_F(FontRasterizerTest, TitlesInEveryScriptAreDrawnWithRealGlyphs) {
    const char* const titles[] = {
        "千と千尋の神隠し — いつも何度でも", // Japanese: kanji, hiragana
        "カタカナのタイトル",                // Japanese: katakana
        "月亮代表我的心",                    // Chinese
        "강남스타일 (Gangnam Style)",        // Korean
        "Σαν να μην πέρασε μια μέρα",        // Greek
        "Катюша — Подмосковные вечера",      // Cyrillic
        "Ça plane pour moi, Björk, Ñandú",   // accented Latin
    };
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        // Counting ink cannot catch a missing-glyph box, which has ink too, so coverage is asked
        // for separately.
        EXPECT_TRUE(text.missingCharacters(title, style).empty());
        EXPECT_TRUE(text.canDraw(title, style));
        engine::RefPtr<engine::Texture2D> drawn(text.rasterize(title, style));
        ASSERT_NE(drawn.get(), nullptr);
        const engine::Size size = text.measure(title, style);
        EXPECT_EQ(drawn->getWidth(), static_cast<int>(size.width));
        EXPECT_GT(inkOf(*drawn).pixels, 40);
    }
    // Each CJK character draws ink of its own (a run from the fallback font, not a gap).
    for (const char* glyph : {"千", "尋", "カ", "亮", "강"}) {
        engine::RefPtr<engine::Texture2D> drawn(text.rasterize(glyph, style));
        ASSERT_NE(drawn.get(), nullptr) << glyph;
        EXPECT_GT(inkOf(*drawn).pixels, 30) << glyph;
        EXPECT_GT(text.measure(glyph, style).width, 20) << glyph << " is a full-width character";
    }
}

TEST_F(FontRasterizerTest, ACharacterNoFontHasIsReported) {
    // The bytes decode as 0xC0000 + 0x30000 = U+F0000. The space after \x80 also ends the escape,
    // which would otherwise take in the "e" of "end" as a hex digit.
    const std::string title = "Song \xF3\xB0\x80\x80 end"; // U+F0000, private use: no font has it
    const auto missing = text.missingCharacters(title, style);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], U'\U000F0000');
    EXPECT_FALSE(text.canDraw(title, style));
    // Changes only this test's rasterizer, as gtest builds a new fixture for each test. The two
    // characters are six UTF-8 bytes, so a size of 2 shows that whole characters are reported.
    text.setFallbackFonts({});
    EXPECT_EQ(text.missingCharacters("月亮", style).size(), 2u) << "without the CJK fallback";
}

TEST_F(FontRasterizerTest, LinesStackByTheLineSkipAndBoxesAlignTheirText) {
    const FontRasterizer::Metrics m = text.metrics(style);
    EXPECT_GT(m.ascent, 20);
    EXPECT_LT(m.descent, 0);
    EXPECT_GE(m.lineSkip, m.height - 1);
    const engine::Size one = text.measure("Run", style);
    const engine::Size three = text.measure("Run\nRun\nRunning", style);
    EXPECT_EQ(one.height, m.lineSkip);
    EXPECT_EQ(three.height, 3 * m.lineSkip);
    EXPECT_GT(three.width, one.width) << "the longest line";

    struct Case {
        engine::TextHAlignment h;
        engine::TextVAlignment v;
    };
    for (const Case c : {Case{engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP},
                         Case{engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER},
                         Case{engine::TextHAlignment::RIGHT, engine::TextVAlignment::BOTTOM}}) {
        TextStyle boxed = style;
        // A set box fixes the texture's size whatever the text measures; alignment then only moves
        // the ink inside it.
        boxed.box = {300, 120};
        boxed.hAlign = c.h;
        boxed.vAlign = c.v;
        engine::RefPtr<engine::Texture2D> drawn(text.rasterize("Run", boxed));
        ASSERT_NE(drawn.get(), nullptr);
        ASSERT_EQ(drawn->getWidth(), 300);
        ASSERT_EQ(drawn->getHeight(), 120);
        const Ink ink = inkOf(*drawn);
        // Expected edges come from the measured line: if it were 50 wide, left would be 0, 125 or
        // 250.
        const int left = c.h == engine::TextHAlignment::LEFT     ? 0
                         : c.h == engine::TextHAlignment::CENTER ? (300 - int(one.width)) / 2
                                                                 : 300 - int(one.width);
        const int top = c.v == engine::TextVAlignment::TOP      ? 0
                        : c.v == engine::TextVAlignment::CENTER ? (120 - int(one.height)) / 2
                                                                : 120 - int(one.height);
        // Glyphs rarely begin or end exactly at their advance, hence the few pixels of slack.
        // Vertically the ink need only stay within the line, since "Run" has no descender to fill
        // it.
        EXPECT_NEAR(ink.minX, left, 3);
        EXPECT_NEAR(ink.maxX, left + one.width, 4);
        EXPECT_GE(ink.minY, top);
        EXPECT_LE(ink.maxY, top + one.height);
    }
    EXPECT_EQ(text.rasterize("", style), nullptr);
}

TEST_F(FontRasterizerTest, AnUnknownFontFallsBackToTheDefaultAndNoFontsDrawNothing) {
    // Captures from here on, so the first message is the unknown font's and the last one, checked
    // at the end, comes from the rasterizer without fonts.
    testing_support::LogCapture log;
    TextStyle unknown = style;
    unknown.fontFile = "NoSuchFont.ttf";
    EXPECT_EQ(text.measure("Run", unknown), text.measure("Run", style));
    ASSERT_FALSE(log.texts().empty());
    EXPECT_NE(log.texts()[0].find("font \"NoSuchFont.ttf\" not found"), std::string::npos);

    engine::shutdown(); // the search paths go: no package fonts at all
    // A new object is needed because the fixture's rasterizer has already found its fonts.
    FontRasterizer bare;
    const engine::Size guess = bare.measure("Run", style);
    // Three characters at 0.6 of the size each: 0.6 * 28 * 3 = 50.4. Measuring still gives a
    // usable size when drawing returns null.
    EXPECT_FLOAT_EQ(guess.width, 0.6f * 28 * 3) << "the headless estimate";
    EXPECT_EQ(bare.rasterize("Run", style), nullptr);
    EXPECT_FALSE(bare.canDraw("Run", style));
    EXPECT_NE(log.texts().back().find("DejaVuSans-Bold.ttf is not in the package"),
              std::string::npos)
        << log.texts().back();
}

} // namespace
