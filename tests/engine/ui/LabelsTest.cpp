// Char-map, bitmap-font and text labels, and the progress bar.
#include "engine/files/FileUtils.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/labels/LabelAtlas.h"
#include "engine/ui/labels/LabelBMFont.h"
#include "engine/ui/labels/TextFit.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"

#include "UiFixture.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <limits>

using namespace engine;
using ui_test::Rgba;

namespace {

class LabelsTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        FileUtils::getInstance()->addSearchPath("res");
        FileUtils::getInstance()->setSearchResolutionsOrder({"digit", "fonts"});
    }
};

TEST_F(LabelsTest, CharMapLabelLaysOutOneCellPerCharacter) {
    // 4 cells per row, 2 rows, cells 61 x 56 starting at '.': "./01" then "2345".
    writePng("res/digit/nicedigit.png", 244, 112, [](int, int) {
        return Rgba{255, 255, 255, 255};
    });
    LabelAtlas* label = LabelAtlas::create("", "digit/nicedigit.png", 61, 56, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));

    struct Case {
        std::string text;
        Size size;
        std::vector<int> cells; // expected cell of each drawn quad
    };
    const Case cases[] = {
        {"0", Size(61, 56), {2}},
        {"12", Size(122, 56), {3, 4}},
        {"./5", Size(183, 56), {0, 1, 7}},
        {"9", Size(61, 56), {}}, // beyond the map: skipped (logged), its cell stays empty
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        label->setString(c.text);
        EXPECT_EQ(label->getContentSize(), c.size) << c.text;
        const auto& v = label->getQuads().vertices();
        ASSERT_EQ(v.size(), c.cells.size() * 4) << c.text;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            int cell = c.cells[i];
            const Vertex& bl = v[i * 4];
            const Vertex& tr = v[i * 4 + 3];
            EXPECT_FLOAT_EQ(bl.position.x, 61.0f * static_cast<float>(i)) << c.text;
            EXPECT_FLOAT_EQ(tr.position.y, 56.0f);
            EXPECT_FLOAT_EQ(bl.uv.x, static_cast<float>(cell % 4) * 61 / 244) << c.text;
            EXPECT_FLOAT_EQ(tr.uv.y, static_cast<float>(cell / 4) * 56 / 112) << c.text;
            EXPECT_FLOAT_EQ(bl.uv.y, static_cast<float>(cell / 4 + 1) * 56 / 112) << c.text;
        }
        EXPECT_EQ(log.lines().empty(), c.text != "9") << c.text;
    }
    // The widget form, as scene files make it, draws the same quads.
    TextAtlas* widget = TextAtlas::create("12", "nicedigit.png", 61, 56, ".");
    ASSERT_NE(widget->getLabel(), nullptr);
    EXPECT_EQ(widget->getContentSize(), Size(122, 56));
    scene()->addChild(widget);
    tick();
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].vertices.size(), 8u);

    testing_support::LogCapture log;
    EXPECT_EQ(LabelAtlas::create("1", "missing.png", 61, 56, '.'), nullptr);
    EXPECT_EQ(LabelAtlas::create("1", "nicedigit.png", 0, 56, '.'), nullptr);
    EXPECT_EQ(LabelAtlas::create("1", "nicedigit.png", 300, 56, '.'), nullptr);
}

TEST_F(LabelsTest, BitmapFontLabelPlacesGlyphsWithOffsetsAndKerning) {
    writePng("res/fonts/score.png", 64, 32, [](int, int) { return Rgba{255, 255, 255, 255}; });
    dir.write("res/fonts/score.fnt",
              "info face=\"score\" size=20\n"
              "common lineHeight=24 base=20 scaleW=64 scaleH=32 pages=1\n"
              "page id=0 file=\"score.png\"\n"
              "char id=48 x=0 y=0 width=10 height=16 xoffset=1 yoffset=4 xadvance=12\n"
              "char id=49 x=10 y=0 width=6 height=16 xoffset=3 yoffset=4 xadvance=12\n"
              "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8\n"
              "kerning first=49 second=48 amount=-2\n");
    LabelBMFont* label = LabelBMFont::create("0", "score.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(12, 24));
    label->setString("10 0");
    // 12 + (12 - 2) + 8 + 12 = 42 wide; the space has no quad.
    EXPECT_EQ(label->getContentSize(), Size(42, 24));
    const auto& v = label->getQuads().vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].position, Vec2(3, 4));          // "1": xoffset 3, top 24 - 4 - 16
    EXPECT_EQ(v[4].position, Vec2(12 - 2 + 1, 4)); // "0" after kerning
    EXPECT_EQ(v[8].position, Vec2(30 + 1, 4));
    EXPECT_FLOAT_EQ(v[0].uv.x, 10.0f / 64);
    EXPECT_FLOAT_EQ(v[0].uv.y, 16.0f / 32);
    EXPECT_FLOAT_EQ(v[3].uv.y, 0.0f);

    label->setString("0\n11");
    EXPECT_EQ(label->getContentSize(), Size(24, 48));
    EXPECT_EQ(label->getQuads().vertices()[0].position, Vec2(1, 24 + 4));

    TextBMFont* widget = TextBMFont::create("100", "score.fnt");
    EXPECT_EQ(widget->getContentSize(), Size(34, 24));
    widget->setString("1");
    EXPECT_EQ(widget->getString(), "1");
    EXPECT_EQ(widget->getContentSize(), Size(12, 24));

    testing_support::LogCapture log;
    EXPECT_EQ(LabelBMFont::create("1", "nope.fnt"), nullptr);
    label->setString("1x");
    EXPECT_EQ(label->getContentSize(), Size(12, 24));
    EXPECT_EQ(log.lines().size(), 2u);
}

// A rasterizer that makes a texture of the measured size, to check the label draws it.
class FixedRasterizer : public TextRasterizer {
public:
    Size measure(const std::string& text, const TextStyle& style) override {
        return Size(static_cast<float>(text.size()) * style.fontSize, style.fontSize);
    }
    Texture2D* rasterize(const std::string& text, const TextStyle& style) override {
        ++calls;
        Size s = measure(text, style);
        int w = static_cast<int>(s.width);
        int h = static_cast<int>(s.height);
        return Texture2D::create(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
    }
    int calls = 0;
};

TEST_F(LabelsTest, TextLabelMeasuresHeadlessAndDrawsThroughTheRasterizer) {
    Label* label = Label::create("abc", "", 20);
    EXPECT_EQ(label->getContentSize(), Size(36, 24)); // headless: 0.6 x 20 per char, 1.2 x 20
    label->setString("ab\nabcd");
    EXPECT_EQ(label->getContentSize(), Size(48, 48));
    scene()->addChild(label);
    tick();
    EXPECT_TRUE(recorder.draws.empty()); // the headless default draws nothing

    auto owned = std::make_unique<FixedRasterizer>();
    FixedRasterizer* raster = owned.get();
    TextRasterizer::setInstance(std::move(owned));
    label->setString("hi");
    label->setDimensions(Size(100, 50));
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    label->setVerticalAlignment(TextVAlignment::TOP);
    EXPECT_EQ(label->getContentSize(), Size(100, 50));
    tick();
    tick();
    EXPECT_EQ(raster->calls, 1); // made once, reused while unchanged
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].vertices[0].position, Vec2(60, 30)); // 40 x 20 at the top right
    EXPECT_EQ(recorder.draws[0].vertices[3].position, Vec2(100, 50));
}

// Measures `fontSize` points per character (a UTF-8 sequence is one), with or without the
// ellipsis character in its font.
class CharacterRasterizer : public TextRasterizer {
public:
    explicit CharacterRasterizer(bool hasEllipsis) : m_hasEllipsis(hasEllipsis) {}
    Size measure(const std::string& text, const TextStyle& style) override {
        float characters = 0;
        for (unsigned char c : text) {
            characters += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
        }
        return Size(characters * style.fontSize, style.fontSize);
    }
    Texture2D* rasterize(const std::string&, const TextStyle&) override { return nullptr; }
    bool canDraw(const std::string& text, const TextStyle&) override {
        return m_hasEllipsis || text.find("\u2026") == std::string::npos;
    }

private:
    bool m_hasEllipsis;
};

// Text cut to a width keeps the most whole characters that fit with the ellipsis, drops the
// spaces before it, and falls back to "..." in a font without "…".
TEST_F(LabelsTest, TextIsCutToAWidthWithAnEllipsis) {
    struct Case {
        const char* text;
        float width; // in characters of 10 points
        bool hasEllipsis;
        const char* expected;
    };
    const Case cases[] = {
        {"Hello", 5, true, "Hello"},             // fits exactly
        {"Hello", 4.9f, true, "Hel\u2026"},      // three characters and the ellipsis
        {"Hello world", 7, true, "Hello\u2026"}, // "Hello " less its space
        {"\u00DCn\u00EFc\u00F6d\u00E9", 5, true, "\u00DCn\u00EFc\u2026"}, // whole characters
        {"Hello", 1, true, "\u2026"},                                     // only the ellipsis
        {"Hello", 0.5f, true, ""},                                        // not even that
        {"", 0, true, ""},
        {"Hello", 4.9f, false, "H..."}, // no "…" in the font
        {"Hello", 3, false, "..."},
    };
    for (const Case& c : cases) {
        TextRasterizer::setInstance(std::make_unique<CharacterRasterizer>(c.hasEllipsis));
        TextStyle style;
        style.fontSize = 10;
        EXPECT_EQ(fitTextToWidth(c.text, style, c.width * 10), c.expected)
            << c.text << " in " << c.width;
    }
}

TEST_F(LabelsTest, ProgressBarClampsPercentAndRevealsFromItsEdge) {
    writePng("res/bar.png", 200, 20, [](int, int) { return Rgba{0, 255, 0, 255}; });
    LoadingBar* bar = LoadingBar::create("bar.png", 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    struct Case {
        float set, got;
    };
    const Case cases[] = {{0, 0},
                          {50, 50},
                          {100, 100},
                          {-5, 0},
                          {150, 100},
                          {33.3f, 33.3f},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        bar->setPercent(c.set);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.got) << c.set;
    }
    scene()->addChild(bar);
    bar->setPercent(25);
    EXPECT_EQ(bar->getFilledRect(), Rect(0, 0, 50, 20));
    tick();
    ASSERT_EQ(recorder.draws.size(), 1u);
    const auto& v = recorder.draws[0].vertices;
    EXPECT_EQ(v[0].position, Vec2(0, 0));
    EXPECT_EQ(v[3].position, Vec2(50, 20));
    EXPECT_FLOAT_EQ(v[3].uv.x, 0.25f);

    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_EQ(bar->getFilledRect(), Rect(150, 0, 50, 20));
    tick();
    EXPECT_FLOAT_EQ(recorder.draws[0].vertices[0].uv.x, 0.75f);
    bar->setPercent(0);
    tick();
    EXPECT_TRUE(recorder.draws.empty());
}

} // namespace
