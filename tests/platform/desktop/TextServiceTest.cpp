// The FreeType text service against SDL_ttf (the desktop's text service before it) with the same
// DejaVu file of the package: the same widths, line skip and ink to within a pixel; and a song
// list whose titles are in Japanese, Chinese, Korean, Greek, Cyrillic and accented Latin drawn
// with no missing glyph.
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "engine/core/director/Director.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/render/Texture2D.h"
#include "engine/host/HostValue.h"
#include "engine/text/FontRasterizer.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Text.h"
#include "platform/desktop/render/FrameTarget.h"
#include "tests/support/game/GameFixture.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

namespace {

// Bounds are inclusive pixel positions. They start inverted, minimums at 1 << 30 and maximums at
// -1, so the first inked pixel replaces all four and a plane without ink leaves them untouched.
struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Where coverage is over half, in an alpha plane of w x h read by `alpha(x, y)`.
Box inkBox(int w, int h, const std::function<int(int, int)>& alpha) {
    Box b;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The test is strict, so 128 is left out and 129 counts. Faint antialiased fringes
            // stay outside the box, and a small difference in smoothing between the two renderers
            // does not move an edge.
            if (alpha(x, y) > 128) {
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
            }
        }
    }
    return b;
}

TEST(TextServiceTest, MetricsAndInkMatchSdlTtfWithTheSameFontWithinAPixel) {
    testing_support::GameFixture fx; // the package on the search paths
    // The full path goes to SDL_ttf below, while the service is given the bare file name in its
    // style. An empty result would leave nothing to compare with, so the test stops there.
    const std::string font = engine::FontRasterizer::resolveFontPath("DejaVuSans-Bold.ttf");
    ASSERT_FALSE(font.empty());
    ASSERT_EQ(TTF_Init(), 0);
    engine::FontRasterizer text;
    // The samples cover capitals, pairs that kern (AV, Wa, Yo), accents and a long dash, Greek,
    // Cyrillic, digits with punctuation, and descenders with brackets that reach far above and
    // below the baseline.
    const char* const samples[] = {
        "FALLBEAT",
        "Keys D F J K play the lanes",
        "AVATAR, Wave To Yoyo",
        "Ça plane pour moi — Björk",
        "Σαν να μην πέρασε μια μέρα",
        "Катюша: Подмосковные вечера",
        "9,876,543 / 100%",
        "jumpy quiz {[()]} fjord",
    };
    int worstWidth = 0;
    int worstInk = 0;
    for (int size : {14, 20, 28, 40, 64}) {
        TTF_Font* sdl = TTF_OpenFont(font.c_str(), size);
        ASSERT_NE(sdl, nullptr) << TTF_GetError();
        engine::TextStyle style;
        style.fontFile = "DejaVuSans-Bold.ttf";
        style.fontSize = static_cast<float>(size);
        const engine::FontRasterizer::Metrics m = text.metrics(style);
        // These three are whole pixels taken from the font itself, not from a string, so they must
        // be equal with no tolerance.
        EXPECT_EQ(m.lineSkip, TTF_FontLineSkip(sdl)) << size;
        EXPECT_EQ(m.ascent, TTF_FontAscent(sdl)) << size;
        EXPECT_EQ(m.height, TTF_FontHeight(sdl)) << size;
        for (const char* sample : samples) {
            SCOPED_TRACE(std::string(sample) + " at " + std::to_string(size));
            int w = 0;
            int h = 0;
            ASSERT_EQ(TTF_SizeUTF8(sdl, sample, &w, &h), 0);
            const engine::Size measured = text.measure(sample, style);
            // One pixel of slack is for rounding: if SDL_ttf says 200, then 199 to 201 pass. The
            // signed difference is kept as an absolute value for the summary printed at the end.
            EXPECT_NEAR(measured.width, w, 1);
            worstWidth = std::max(worstWidth, std::abs(int(measured.width) - w));
            // A single line measures as the line skip, not as TTF_FontHeight, which may differ.
            EXPECT_EQ(measured.height, TTF_FontLineSkip(sdl));

            SDL_Surface* drawn = TTF_RenderUTF8_Blended(sdl, sample, {255, 255, 255, 255});
            ASSERT_NE(drawn, nullptr);
            // RGBA32 fixes the byte order in memory as R, G, B, A on any machine, so the alpha is
            // byte 3 of each pixel whatever format the renderer returned.
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(drawn);
            const Box theirs = inkBox(rgba->w, rgba->h, [&](int x, int y) {
                // Rows are stepped by the pitch, since an SDL surface may pad its rows.
                return static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
            });
            // The box is computed by now; the lambda above reads these pixels, so the surface
            // cannot be freed sooner.
            SDL_FreeSurface(rgba);
            engine::RefPtr<engine::Texture2D> ours(text.rasterize(sample, style));
            ASSERT_NE(ours.get(), nullptr);
            const auto& px = ours->getPixels();
            const Box mine = inkBox(ours->getWidth(), ours->getHeight(), [&](int x, int y) {
                // These rows are packed with no padding: in a texture 10 wide, the alpha of pixel
                // (2, 1) is at (10 + 2) * 4 + 3 = 51.
                return px[(static_cast<size_t>(y) * ours->getWidth() + x) * 4 + 3];
            });
            // Edges are compared as positions from each image's top left corner, so text of the
            // right size drawn at a shifted offset fails too. If only one side had no ink, its
            // starting values would fail here.
            for (auto [a, b] : {std::pair{mine.minX, theirs.minX},
                                {mine.maxX, theirs.maxX},
                                {mine.minY, theirs.minY},
                                {mine.maxY, theirs.maxY}}) {
                EXPECT_NEAR(a, b, 1);
                worstInk = std::max(worstInk, std::abs(a - b));
            }
        }
        // Fonts have to be closed before TTF_Quit shuts the library down.
        TTF_CloseFont(sdl);
    }
    TTF_Quit();
    std::printf("largest width difference %d px, largest ink edge difference %d px\n", worstWidth,
                worstInk);
}

// Every text label under `node` (a Text widget's own label included).
void labelsUnder(engine::Node* node, std::vector<engine::Label*>& out) {
    // The walk is depth first, a node before its children, and appends to `out` without clearing
    // it. The pointers are borrowed from the tree and last only as long as its nodes.
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        out.push_back(label);
    }
    if (auto* widget = dynamic_cast<engine::Text*>(node)) {
        // Should a widget's label also be among its children, it is listed twice; the caller
        // collects strings in a set, so a repeat changes nothing.
        out.push_back(widget->getLabel());
    }
    for (engine::Node* child : node->getChildren()) {
        labelsUnder(child, out);
    }
}

TEST(TextServiceTest, ASongListInEveryScriptIsDrawnWithoutAMissingGlyph) {
    const std::vector<std::string> titles = {
        "千と千尋の神隠し いつも何度でも", "月亮代表我的心", "강남스타일",
        "Σαν να μην πέρασε μια μέρα",      "Катюша",         "Ça plane pour moi (Björk Remix)",
    };
    testing_support::GameFixture fx;
    auto service = std::make_unique<engine::FontRasterizer>();
    // The raw pointer is taken before ownership moves to setInstance, because the test still asks
    // this same service for missing characters later.
    engine::FontRasterizer* text = service.get();
    engine::TextRasterizer::setInstance(std::move(service));
    std::vector<std::string> paths;
    std::vector<std::string> artists;
    std::vector<int32_t> lengths;
    // The lists are parallel: entry i of each describes one song. Artists alternate between
    // Japanese for even i and Cyrillic for odd i, so that column mixes scripts too.
    for (size_t i = 0; i < titles.size(); ++i) {
        paths.push_back("/music/" + std::to_string(i) + ".mp3");
        artists.push_back(i % 2 ? "Лариса" : "宇多田ヒカル");
        lengths.push_back(200);
    }
    using engine::HostValue;
    // The signatures are JNI descriptors: no arguments, returning a String array or, for the
    // lengths, an int array. All four answers are in place before the scene is created.
    fx.host().define("getMusicName", "()[Ljava/lang/String;", HostValue::ofStringArray(titles));
    fx.host().define("getMusicURL", "()[Ljava/lang/String;", HostValue::ofStringArray(paths));
    fx.host().define("getMusicArtist", "()[Ljava/lang/String;", HostValue::ofStringArray(artists));
    fx.host().define("getMusicLength", "()[I", HostValue::ofIntArray(lengths));
    gameMode = 1;
    GameMainScene* scene = GameMainScene::create();
    fx.app().runScene(scene);
    // Waiting ends as soon as the list view exists. The assertion also keeps the later
    // jumpToBottom from being called on null.
    ASSERT_TRUE(fx.advanceUntil([&] { return scene->getSongListView() != nullptr; }, 3.0));
    fx.advance(1.5); // the curtain opens

    std::vector<engine::Label*> labels;
    labelsUnder(scene, labels);
    std::set<std::string> shown;
    for (engine::Label* label : labels) {
        const std::string& s = label->getString();
        // Each label is checked with its own style, and every label found in the scene is checked,
        // not just the song titles.
        EXPECT_TRUE(text->missingCharacters(s, label->getStyle()).empty())
            << "\"" << s << "\" has a character no font of the package draws";
        shown.insert(s);
    }
    // A long title is cut to its row with an ellipsis: its start is shown.
    const std::string ellipsis = "\u2026";
    for (const std::string& title : titles) {
        bool found = false;
        // Taken by value because the ellipsis may be cut off below, and strings in a set cannot be
        // changed.
        for (std::string s : shown) {
            // Strictly longer, so a label that is only an ellipsis is not cut down to nothing.
            if (s.size() > ellipsis.size() &&
                s.compare(s.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
                s.resize(s.size() - ellipsis.size());
            }
            // rfind from position 0 is a prefix test: "Ça plane…" is cut to "Ça plane", which
            // starts its title. Empty strings are refused because they are a prefix of every
            // title.
            found = found || (!s.empty() && title.rfind(s, 0) == 0);
        }
        EXPECT_TRUE(found) << title << " is not on the list";
    }
    if (const char* out = std::getenv("FALLBEAT_TEST_OUTPUT")) {
        // To look at: the list as the player sees it, from the top and from the bottom.
        auto target = desktop::FrameTarget::create(1280, 720, desktop::RendererKind::Gles);
        ASSERT_NE(target, nullptr);
        for (const char* end : {"top", "bottom"}) {
            if (std::string(end) == "bottom") {
                // One frame is run after the jump so that the scene is updated before it is
                // redrawn.
                scene->getSongListView()->jumpToBottom();
                fx.frames(1);
            }
            target->prepare();
            engine::Director::getInstance()->setRenderer(&target->renderer());
            engine::Director::getInstance()->redraw();
            // The renderer belongs to the local target, so the director must not keep pointing at
            // it once the drawing is done.
            engine::Director::getInstance()->setRenderer(nullptr);
            EXPECT_TRUE(
                target->savePng(std::string(out) + "/song-list-every-script-" + end + ".png"));
        }
    }
}

} // namespace
