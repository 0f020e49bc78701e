// The GLES renderer's own rules, each drawn through it and through SDL's opengles2 driver (the
// two frames must be equal) and checked against the pixels they must give: nested clips,
// blend modes, uploads and re-uploads, a renderer replaced while the game runs, and the loss
// of the GL context.
#include "platform/gles/GlesRenderer.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/View.h"
#include "engine/core/memory/AutoreleasePool.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Scene.h"
#include "engine/core/render/Texture2D.h"
#include "engine/ui/nodes/Sprite.h"
#include "platform/gles/FramebufferTarget.h"
#include "platform/gles/egl/EglContext.h"
#include "tests/platform/gles/GpuFrames.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using engine::AffineTransform;
using engine::BlendMode;
using engine::Color4B;
using engine::Rect;
using gpu_test::Renderers;

// Design size, frame size and viewport are all set to these numbers, so one design point is one
// frame pixel and the tests can read pixels at the coordinates they draw to.
constexpr int kW = 1280;
constexpr int kH = 720;

engine::FrameInfo fullFrame() {
    engine::FrameInfo frame;
    frame.designSize = frame.frameSize = {float(kW), float(kH)};
    frame.viewport = {0, 0, float(kW), float(kH)};
    return frame;
}

std::vector<uint8_t> solid(int w, int h, Color4B c) {
    // Tightly packed RGBA bytes, 4 a pixel: 8 x 8 gives 256. The cast makes the product a size_t
    // before it can overflow an int.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    return px;
}

// A textured quad of `size` points with its lower left corner at (x, y).
void drawQuad(engine::Renderer& r, const engine::Texture2D* texture, float x, float y, float size,
              const engine::DrawState& state = {}, Color4B color = {255, 255, 255, 255}) {
    // Corners run anticlockwise from the lower left, and v runs against y: 1 at the bottom edge, 0
    // at the top. The quad is built at the origin and moved by the transform.
    const engine::Vertex quad[4] = {{{0, 0}, {0, 1}, color},
                                    {{size, 0}, {1, 1}, color},
                                    {{size, size}, {1, 0}, color},
                                    {{0, size}, {0, 0}, color}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    r.drawTriangles(texture, quad, idx, AffineTransform::translation(x, y), state);
}

// The frame pixel at a design point (origin lower left).
Color4B at(const std::vector<uint8_t>& px, float x, float y) {
    const int col = static_cast<int>(x);
    // The pixel rows come top first, so y is turned over: y 0 is row 719 and y 5 is row 714.
    // Nothing checks the range, so x and y must lie inside the frame.
    const int row = kH - 1 - static_cast<int>(y);
    const size_t i = (static_cast<size_t>(row) * kW + col) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::string show(Color4B c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
}

bool near(Color4B a, Color4B b, int tolerance = 1) {
    // The channels widen to int before the subtraction, so a difference can be negative and not
    // wrap. The default tolerance of 1 leaves room for the rounding of a blend.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

class GlesRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Renderers::shared().ready()) {
            GTEST_SKIP() << "no GPU frames here: " << Renderers::shared().why;
        }
        // The engine starts afresh for each test, while the shared renderers live on from test to
        // test, with their upload counts.
        engine::shutdown();
    }
    void TearDown() override { engine::shutdown(); }

    // One frame of `draw` through the GLES renderer, and the same through SDL's driver; the
    // two must be equal. Returns the GLES frame.
    std::vector<uint8_t> drawBoth(const std::function<void(engine::Renderer&)>& draw,
                                  const std::string& what) {
        Renderers& r = Renderers::shared();
        auto frameOf = [&](desktop::FrameTarget& target) {
            // Each frame begins and ends with the reference prepared, so both targets take over
            // from the same one whichever was used last. The pixels are read before that
            // hand-back.
            r.reference->prepare();
            target.prepare();
            target.renderer().beginFrame(fullFrame());
            draw(target.renderer());
            target.renderer().endFrame();
            auto pixels = target.readPixels();
            r.reference->prepare();
            return pixels;
        };
        // draw runs twice, so it must issue the same calls both times. The reference comes second,
        // so a texture drawn here ends up uploaded by SDL's renderer last.
        const auto gles = frameOf(*r.gles);
        const auto reference = frameOf(*r.reference);
        const gpu_test::FrameDiff d = gpu_test::compare(gles, reference);
        // Not one pixel may differ, unlike the checks against expected colours, which allow 1 a
        // channel. The frames are kept only on failure, as a streamed message is built only then.
        EXPECT_EQ(d.pixels, 0u) << what << ": " << d.describe() << "; frames in "
                                << gpu_test::keep(what, kW, kH, gles, reference);
        return gles;
    }
};

// --- Clips ------------------------------------------------------------------------------------

struct ClipCase {
    const char* name;
    std::function<void(engine::Renderer&)> clip; // pushes (and pops) before the fill
    Rect visible;                                // design space, whole pixels; empty: none
    int pops;                                    // clips left to pop after the fill
};

TEST_F(GlesRendererTest, NestedClipsShowOnlyTheIntersectionOfEveryPushedRectangle) {
    const ClipCase cases[] = {
        {"one clip",
         [](engine::Renderer& r) {
             r.pushClip({100, 100, 200, 100});
         },
         {100, 100, 200, 100},
         1},
        {"a clip inside another",
         [](engine::Renderer& r) {
             r.pushClip({100, 100, 400, 300});
             r.pushClip({150, 150, 100, 100});
         },
         {150, 150, 100, 100},
         2},
        {"overlapping clips",
         [](engine::Renderer& r) {
             r.pushClip({100, 100, 200, 200});
             // The first covers x 100 to 300 and y 100 to 300, the second x 200 to 400 and y 50 to
             // 250; both hold in x 200 to 300 and y 100 to 250, which is 100 by 150.
             r.pushClip({200, 50, 200, 200});
         },
         {200, 100, 100, 150},
         2},
        {"disjoint clips",
         [](engine::Renderer& r) {
             r.pushClip({0, 0, 100, 100});
             // The empty intersection must hide everything; a renderer that took an empty clip for
             // no clip would fill the whole frame.
             r.pushClip({200, 200, 50, 50});
         },
         {},
         2},
        {"an inner clip popped leaves the outer",
         [](engine::Renderer& r) {
             r.pushClip({300, 300, 300, 200});
             r.pushClip({310, 310, 10, 10});
             r.popClip();
         },
         {300, 300, 300, 200},
         1},
        {"fractional edges round to whole pixels",
         [](engine::Renderer& r) {
             // Edges are rounded, not sizes: 10.4 and 60.6 become 10 and 61, so the width is 51
             // although 50.2 alone would round to 50. Upwards, 20.6 and 50.9 become 21 and 51, a
             // height of 30.
             r.pushClip({10.4f, 20.6f, 50.2f, 30.3f});
         },
         {10, 21, 51, 30},
         1},
        {"a clip beyond the frame stops at its edge",
         [](engine::Renderer& r) {
             r.pushClip({1200, 650, 500, 500});
         },
         {1200, 650, 80, 70},
         1},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Color4B fill{250, 120, 10, 255};
        const auto px = drawBoth(
            [&](engine::Renderer& r) {
                c.clip(r);
                r.fillRect({0, 0, float(kW), float(kH)}, AffineTransform::IDENTITY, fill);
                for (int i = 0; i < c.pops; ++i) {
                    r.popClip();
                }
                // After the last pop nothing clips but the frame.
                r.fillRect({0, 0, 4, 4}, AffineTransform::IDENTITY, {0, 0, 255, 255});
            },
            c.name);
        int minX = kW, minY = kH, maxX = -1, maxY = -1;
        size_t filled = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                if (px[i] == fill.r && px[i + 1] == fill.g && px[i + 2] == fill.b) {
                    ++filled;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, kH - 1 - y);
                    maxY = std::max(maxY, kH - 1 - y);
                }
            }
        }
        const auto area = static_cast<size_t>(c.visible.size.width * c.visible.size.height);
        EXPECT_EQ(filled, area) << "every pixel of the intersection, and no other";
        // With the count right as well, matching bounds prove a solid rectangle: there is no room
        // for a gap. The last filled column is one short of the right edge, for example 299 for a
        // clip from 100 to 300. With an empty area the bounds keep their starting values and are
        // not checked.
        if (area > 0) {
            EXPECT_EQ(minX, int(c.visible.getMinX()));
            EXPECT_EQ(maxX, int(c.visible.getMaxX()) - 1);
            EXPECT_EQ(minY, int(c.visible.getMinY()));
            EXPECT_EQ(maxY, int(c.visible.getMaxY()) - 1);
        }
        // The blue corner of 4 x 4 lies outside every expected area, so it takes nothing from the
        // count above; it shows that the pops removed every clip.
        EXPECT_TRUE(near(at(px, 1, 1), {0, 0, 255, 255})) << show(at(px, 1, 1));
    }
}

TEST_F(GlesRendererTest, AnUnmatchedPopIsLoggedAndChangesNothing) {
    testing_support::LogCapture log;
    const auto px = drawBoth(
        [](engine::Renderer& r) {
            r.popClip();
            r.fillRect({0, 0, 10, 10}, AffineTransform::IDENTITY, {0, 255, 0, 255});
        },
        "unmatched pop");
    EXPECT_TRUE(near(at(px, 5, 5), {0, 255, 0, 255}));
    EXPECT_NE(log.texts().at(0).find("popClip without a matching pushClip"), std::string::npos);
}

// --- Blending ---------------------------------------------------------------------------------

struct BlendCase {
    const char* name;
    Color4B under;  // opaque background
    Color4B colour; // vertex colour of the quad drawn over it
    uint8_t tint;   // the draw state's opacity
    BlendMode blend;
    bool textured;    // through a white texture, else untextured
    Color4B expected; // on the frame
};

TEST_F(GlesRendererTest, BlendModesMixAsTheEngineDefinesThem) {
    // Alpha: c = s*a + d*(1-a), a = a_s + a_d*(1-a_s). Additive: c = d + s*a, a = a_d.
    const BlendCase cases[] = {
        {"alpha, opaque",
         {0, 0, 255, 255},
         {255, 0, 0, 255},
         255,
         BlendMode::Alpha,
         false,
         {255, 0, 0, 255}},
        {"alpha, half",
         {0, 0, 255, 255},
         {255, 0, 0, 128},
         255,
         BlendMode::Alpha,
         false,
         {128, 0, 127, 255}},
        {"alpha, half through the tint",
         {0, 0, 255, 255},
         {255, 0, 0, 255},
         128,
         BlendMode::Alpha,
         true,
         {128, 0, 127, 255}},
        {"alpha, a quarter",
         {200, 200, 200, 255},
         {0, 0, 0, 64},
         255,
         BlendMode::Alpha,
         false,
         {150, 150, 150, 255}},
        {"additive, half",
         {100, 100, 100, 255},
         {0, 200, 0, 128},
         255,
         BlendMode::Additive,
         false,
         {100, 200, 100, 255}},
        {"additive saturates",
         {200, 200, 200, 255},
         {255, 255, 255, 255},
         255,
         BlendMode::Additive,
         true,
         {255, 255, 255, 255}},
        {"additive, transparent tint draws nothing",
         {10, 20, 30, 255},
         {255, 255, 255, 255},
         0,
         BlendMode::Additive,
         true,
         {10, 20, 30, 255}},
    };
    engine::RefPtr<engine::Texture2D> white(
        engine::Texture2D::create(4, 4, solid(4, 4, {255, 255, 255, 255})));
    // Worked by hand for the half case: a = 128 / 255 = 0.502, so red is 255 x 0.502 = 128 and
    // blue 255 x 0.498 = 127. The quarter is 200 x (1 - 64 / 255) = 150. Additive half keeps the
    // background whole: green is 100 + 200 x 0.502 = 200.
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto px = drawBoth(
            [&](engine::Renderer& r) {
                r.fillRect({0, 0, 200, 200}, AffineTransform::IDENTITY, c.under);
                engine::DrawState state;
                state.blend = c.blend;
                // The tint multiplies the vertex colour, so half opacity here gives the same
                // result as half in the vertex: alpha 255 with tint 128 and alpha 128 with tint
                // 255 both expect 128, 0, 127.
                state.tint = {255, 255, 255, c.tint};
                drawQuad(r, c.textured ? white.get() : nullptr, 50, 50, 100, state, c.colour);
            },
            c.name);
        EXPECT_TRUE(near(at(px, 100, 100), c.expected)) << show(at(px, 100, 100));
        EXPECT_TRUE(near(at(px, 20, 20), c.under)) << "outside the quad";
    }
}

TEST_F(GlesRendererTest, TheGreyStateDrawsTheTexturesLumaDarkened) {
    engine::RefPtr<engine::Texture2D> red(
        engine::Texture2D::create(4, 4, solid(4, 4, {200, 0, 0, 255})));
    engine::DrawState grey;
    grey.grey = true;
    const auto px = drawBoth(
        [&](engine::Renderer& r) {
            drawQuad(r, red.get(), 0, 0, 50, grey);
            // Grey and plain draws of one texture share a frame, so the grey state must not stick
            // to the texture or to the draws after it.
            drawQuad(r, red.get(), 100, 0, 50);
            drawQuad(r, nullptr, 200, 0, 50, grey, {0, 200, 0, 255});
        },
        "grey state");
    // 0.299 is the share of red in luma and 0.8 the darkening: 0.299 x 200 x 0.8 = 47.84, cut to
    // 47. The tolerance of 1 takes in a renderer that rounds up to 48.
    const int luma = int(0.299f * 200 * 0.8f); // 47
    EXPECT_TRUE(near(at(px, 25, 25), Color4B(luma, luma, luma, 255))) << show(at(px, 25, 25));
    EXPECT_TRUE(near(at(px, 125, 25), {200, 0, 0, 255})) << "the same texture, not grey";
    // An untextured quad turns grey without the darkening: 0.587 x 200 = 117, where a factor of
    // 0.8 would give 93.
    const int green = int(0.587f * 200);
    EXPECT_TRUE(near(at(px, 225, 25), Color4B(green, green, green, 255))) << show(at(px, 225, 25));
}

// --- Uploads ----------------------------------------------------------------------------------

TEST_F(GlesRendererTest, ATextureIsUploadedOnceAndAgainOnlyAfterItChanges) {
    Renderers& r = Renderers::shared();
    gles::GlesRenderer& renderer = r.gles->glesRenderer();
    engine::RefPtr<engine::Texture2D> tex(
        engine::Texture2D::create(8, 8, solid(8, 8, {0, 0, 255, 255})));
    struct Step {
        const char* name;
        std::function<void()> change;
        engine::DrawState state;
        int uploads; // uploads this step adds
        Color4B expected;
    };
    engine::DrawState grey;
    grey.grey = true;
    const Step steps[] = {
        {"first draw uploads", [] {}, {}, 1, {0, 0, 255, 255}},
        {"unchanged: no upload", [] {}, {}, 0, {0, 0, 255, 255}},
        {"new pixels of the same size",
         [&] {
             tex->updatePixels(8, 8, solid(8, 8, {255, 0, 0, 255}));
         },
         {},
         1,
         {255, 0, 0, 255}},
        {"a new size",
         [&] {
             tex->updatePixels(16, 16, solid(16, 16, {0, 255, 0, 255}));
         },
         {},
         1,
         {0, 255, 0, 255}},
        {"the grey copy is an upload of its own", [] {}, grey, 1, {119, 119, 119, 255}},
        {"both copies kept", [] {}, {}, 0, {0, 255, 0, 255}},
    };
    // Drawn by the GLES renderer alone: the texture's one renderer slot would change hands
    // with every frame of SDL's (a renderer replaced uploads again, as it must).
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The renderer is shared and its counter runs on between tests, so only the difference
        // means something.
        const int before = renderer.getUploads();
        r.gles->prepare();
        renderer.beginFrame(fullFrame());
        drawQuad(renderer, tex.get(), 100, 100, 64, step.state);
        renderer.endFrame();
        const auto px = r.gles->readPixels();
        r.reference->prepare();
        EXPECT_EQ(renderer.getUploads() - before, step.uploads);
        // The 119 of the grey step is 0.587 x 255 x 0.8 = 119.7, cut short.
        EXPECT_TRUE(near(at(px, 130, 130), step.expected)) << show(at(px, 130, 130));
    }
    // 2 x 16 x 16 x 4 = 2048 bytes. The earlier 8 x 8 upload no longer counts, and textures of
    // earlier tests must have left the shared renderer by now.
    EXPECT_EQ(renderer.getTextureBytes(), 2u * 16u * 16u * 4u) << "the colour and the grey copy";
    drawBoth([&](engine::Renderer& out) { drawQuad(out, tex.get(), 100, 100, 64, grey); },
             "re-uploaded texture");
}

TEST_F(GlesRendererTest, AnUploadedFileTextureLetsGoOfItsPixelsAndLoadsThemWhenNeededAgain) {
    Renderers& r = Renderers::shared();
    int loads = 0;
    engine::RefPtr<engine::Texture2D> file(
        engine::Texture2D::createDeferred(8, 8, [&loads](std::vector<uint8_t>& out) {
            ++loads;
            out = solid(8, 8, {10, 200, 60, 255});
            return true;
        }));
    engine::RefPtr<engine::Texture2D> memory(
        engine::Texture2D::create(8, 8, solid(8, 8, {200, 10, 60, 255})));
    auto draw = [&](engine::Renderer& out) {
        drawQuad(out, file.get(), 0, 0, 32);
        drawQuad(out, memory.get(), 100, 0, 32);
    };
    EXPECT_EQ(loads, 0) << "nothing decoded before a renderer draws it";
    const auto first = drawBoth(draw, "file texture");
    // The SDL reference drew last and keeps what it uploaded from; draw in GLES alone now.
    r.gles->prepare();
    // Without this the next upload could be served from memory, and loads would not show it.
    file->releasePixels();
    const int before = loads;
    r.gles->renderer().beginFrame(fullFrame());
    draw(r.gles->renderer());
    r.gles->renderer().endFrame();
    EXPECT_EQ(loads, before + 1) << "the SDL renderer's upload replaced the GLES one";
    EXPECT_FALSE(file->hasPixelsInMemory()) << "uploaded: the memory copy is let go";
    EXPECT_TRUE(memory->hasPixelsInMemory()) << "pixels that exist only in memory stay";
    r.gles->renderer().beginFrame(fullFrame());
    draw(r.gles->renderer());
    r.gles->renderer().endFrame();
    EXPECT_EQ(loads, before + 1) << "drawn again from the GPU's copy";
    EXPECT_TRUE(near(at(first, 10, 10), {10, 200, 60, 255}));
    r.reference->prepare();
}

// --- Renderers replaced while the game runs ---------------------------------------------------

TEST_F(GlesRendererTest, ARendererReplacedMidRunDrawsTheSameFramesAsBefore) {
    Renderers& r = Renderers::shared();
    engine::Director* director = engine::Director::getInstance();
    engine::View* view = engine::View::create("Fallbeat", {float(kW), float(kH)});
    view->setDesignResolutionSize(kW, kH, engine::ResolutionPolicy::SHOW_ALL);
    director->setView(view);
    engine::Scene* scene = engine::Scene::create();
    int loads = 0;
    engine::Texture2D* texture =
        engine::Texture2D::createDeferred(16, 16, [&loads](std::vector<uint8_t>& out) {
            ++loads;
            out = solid(16, 16, {255, 200, 0, 255});
            return true;
        });
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    sprite->setPosition({640, 360});
    sprite->setScale(5.0f);
    sprite->setRotation(20.0f);
    scene->addChild(sprite);
    director->runWithScene(scene);
    director->tick(0.0f);

    // The order makes each later capture follow one by another renderer: the second GLES frame
    // comes after the software one, the second software frame after SDL's. Each has to take the
    // texture back and still give its old picture.
    const auto gles1 = r.capture(*r.gles);
    const auto soft1 = r.capture(*r.software);
    const auto gles2 = r.capture(*r.gles);
    const auto ref1 = r.capture(*r.reference);
    const auto soft2 = r.capture(*r.software);
    EXPECT_EQ(gpu_test::compare(gles1, gles2).pixels, 0u);
    EXPECT_EQ(gpu_test::compare(gles1, ref1).pixels, 0u);
    EXPECT_EQ(gpu_test::compare(soft1, soft2).pixels, 0u);
    EXPECT_TRUE(near(at(gles1, 640, 360), {255, 200, 0, 255}));
    EXPECT_GE(loads, 2) << "each switch back to a renderer that needs the pixels loads them";

    // A second GLES renderer, in its own context, comes and goes; the first keeps drawing.
    {
        std::string why;
        // Texture names belong to a context, so the same number can stand for different textures
        // in the two. If leaving this block deleted names in the wrong context, the first
        // renderer's texture could be gone and gles3 below would differ.
        auto other = desktop::GlesOffscreenTarget::create(kW, kH, &why);
        ASSERT_NE(other, nullptr) << why;
        const auto otherFrame = r.capture(*other);
        EXPECT_EQ(gpu_test::compare(gles1, otherFrame).pixels, 0u);
    }
    const auto gles3 = r.capture(*r.gles);
    EXPECT_EQ(gpu_test::compare(gles1, gles3).pixels, 0u);
    director->setRenderer(nullptr);
}

// --- Context loss ----------------------------------------------------------------------------

// glDeleteTextures counted: names of a dead context must never be deleted.
int g_deletes = 0;
// The GL table holds plain function pointers, which cannot carry captured state, so the counter
// and the real function are globals.
decltype(gles::GlesApi::DeleteTextures) g_realDelete = nullptr;
void countingDelete(GLsizei n, const GLuint* names) {
    g_deletes += n;
    g_realDelete(n, names);
}

TEST_F(GlesRendererTest, AfterAContextLossTexturesAreMadeAgainAndNoDeadNameIsDeleted) {
    std::string why;
    // A context of its own, because the test destroys it and the shared ones are needed by other
    // tests.
    auto context = gles::EglContext::createSurfaceless(&why);
    ASSERT_NE(context, nullptr) << why;
    // A copy of the table, so the counting function reaches only what is built from it here. The
    // real function is saved first; the other way round the hook would call itself.
    gles::GlesApi api = context->api();
    g_realDelete = api.DeleteTextures;
    api.DeleteTextures = &countingDelete;
    auto frame = gles::FramebufferTarget::create(api, kW, kH);
    auto renderer =
        std::make_unique<gles::GlesRenderer>(api, gles::GlesRenderer::Target::Framebuffer);
    renderer->setOutputSize(kW, kH);

    int loads = 0;
    auto fileTexture = [&loads](Color4B c) {
        return engine::Texture2D::createDeferred(8, 8, [&loads, c](std::vector<uint8_t>& out) {
            ++loads;
            out = solid(8, 8, c);
            return true;
        });
    };
    engine::RefPtr<engine::Texture2D> kept(fileTexture({255, 0, 0, 255}));
    engine::RefPtr<engine::Texture2D> dropped(fileTexture({0, 255, 0, 255}));
    engine::RefPtr<engine::Texture2D> text(
        engine::Texture2D::create(8, 8, solid(8, 8, {0, 0, 255, 255})));
    auto draw = [&] {
        renderer->beginFrame(fullFrame());
        drawQuad(*renderer, kept.get(), 0, 0, 32);
        if (dropped) {
            drawQuad(*renderer, dropped.get(), 100, 0, 32);
        }
        drawQuad(*renderer, text.get(), 200, 0, 32);
        renderer->endFrame();
        return renderer->readPixels();
    };
    const auto before = draw();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(renderer->getTextureCount(), 3u);

    // The device takes the context away; the renderer is told, then a texture goes.
    g_deletes = 0;
    // The order matters. The target gives up its names while they are still its own, then the
    // context goes, then the renderer is told; dropping a texture after that must find nothing
    // left to delete.
    frame->forget();
    context->destroyContext();
    renderer->contextLost();
    dropped.reset();
    // The pool still holds a reference from the texture's creation, so the reset alone does not
    // free it.
    engine::AutoreleasePool::getInstance().clear(); // the texture is gone now
    EXPECT_EQ(renderer->getTextureCount(), 0u) << "nothing alive in a dead context";
    ASSERT_TRUE(context->recreate(&why)) << why;
    // The assignment destroys the old target while the new context is live. Numbers can start over
    // there, so names not given up by forget could hit the new target's objects.
    frame = gles::FramebufferTarget::create(api, kW, kH);
    ASSERT_NE(frame, nullptr);
    dropped = fileTexture({0, 255, 0, 255});
    const auto after = draw();
    EXPECT_EQ(g_deletes, 0) << "no delete of a dead context's names";
    EXPECT_EQ(gpu_test::compare(before, after).pixels, 0u) << "the same frame in the new context";
    // Two loads before the loss, then kept once more and the new dropped once; text still has its
    // pixels.
    EXPECT_EQ(loads, 4) << "the released pixels are loaded again from their files";
    EXPECT_EQ(renderer->getTextureCount(), 3u);

    // In a live context a texture that goes is deleted at the next frame, once.
    dropped.reset();
    engine::AutoreleasePool::getInstance().clear();
    // This frame carries out the delete, and it draws only kept and text.
    draw();
    EXPECT_EQ(g_deletes, 1);
    // kept and text are the two that remain: 1 + 2 = 3. The renderer goes while its context is
    // alive, before the target it drew into.
    renderer.reset();
    EXPECT_EQ(g_deletes, 3) << "the renderer deletes what it holds when it goes";
    frame.reset();
    Renderers::shared().reference->prepare();
}

} // namespace
