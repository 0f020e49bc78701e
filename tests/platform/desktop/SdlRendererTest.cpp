// The SDL2 renderer drawn off screen: nodes land on the right pixels with their transform,
// colour, opacity and clipping; letterboxing, the grey state, text, fades and a whole scene
// file.
#include "platform/desktop/render/SdlRenderer.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/core/nodes/Scene.h"
#include "engine/core/render/Texture2D.h"
#include "engine/files/FileUtils.h"
#include "engine/text/FontRasterizer.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/labels/BMFontConfiguration.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/textures/SpriteFrame.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/Text.h"
#include "platform/desktop/preview/DemoScenes.h"
#include "platform/desktop/preview/ScenePreview.h"
#include "platform/desktop/render/OffscreenTarget.h"
#include "platform/desktop/render/PngWriter.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using desktop::OffscreenTarget;
using desktop::ScenePreview;

engine::Texture2D* solidTexture(int w, int h, engine::Color4B c) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    return engine::Texture2D::create(w, h, std::move(px));
}

// The frame pixel under a design point for an unscaled 1280x720 target.
engine::Color4B at(const OffscreenTarget& t, float x, float y) {
    return t.pixelAt(static_cast<int>(x), static_cast<int>(720 - 1 - y));
}

bool near(engine::Color4B c, int r, int g, int b, int tolerance = 6) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
           std::abs(c.b - b) <= tolerance;
}

// The text service over the package's fonts, or null when they cannot be found.
std::unique_ptr<engine::FontRasterizer> packageText() {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    if (root == nullptr) {
        return nullptr;
    }
    engine::FileUtils::getInstance()->addSearchPath(std::string(root) + "/res");
    auto text = std::make_unique<engine::FontRasterizer>();
    if (!text->isReady() || engine::FontRasterizer::resolveFontPath("").empty()) {
        return nullptr;
    }
    return text;
}

std::string show(engine::Color4B c) {
    char s[48];
    std::snprintf(s, sizeof s, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return s;
}

class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::shutdown();
        target = OffscreenTarget::create(1280, 720);
        ASSERT_NE(target, nullptr);
        scene = engine::Scene::create();
    }
    void TearDown() override {
        scene.reset();
        engine::shutdown();
        target.reset();
    }

    std::unique_ptr<OffscreenTarget> target;
    engine::RefPtr<engine::Scene> scene;
};

TEST_F(SdlRendererTest, SpriteLandsOnItsPixelsWithAnchorScaleAndTint) {
    engine::Sprite* sprite =
        engine::Sprite::createWithTexture(solidTexture(20, 10, {255, 0, 0, 255}));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition({100, 100}); // anchor (0.5, 0.5): x 90..110, y 95..105
    scene->addChild(sprite);
    engine::Sprite* scaled =
        engine::Sprite::createWithTexture(solidTexture(10, 10, {255, 255, 255, 255}));
    scaled->setAnchorPoint({0, 0});
    scaled->setPosition({300, 300});
    scaled->setScale(3.0f); // x 300..330, y 300..330
    scaled->setColor({0, 255, 0});
    scene->addChild(scaled);
    ScenePreview::render(scene.get(), *target, 0);

    EXPECT_TRUE(near(at(*target, 100, 100), 255, 0, 0)) << show(at(*target, 100, 100));
    EXPECT_TRUE(near(at(*target, 91, 96), 255, 0, 0));
    EXPECT_TRUE(near(at(*target, 108, 103), 255, 0, 0));
    EXPECT_TRUE(near(at(*target, 113, 100), 0, 0, 0)) << "right of the sprite";
    EXPECT_TRUE(near(at(*target, 100, 108), 0, 0, 0)) << "above the sprite";
    EXPECT_TRUE(near(at(*target, 328, 328), 0, 255, 0)) << show(at(*target, 328, 328));
    EXPECT_TRUE(near(at(*target, 333, 315), 0, 0, 0));
}

TEST_F(SdlRendererTest, RotatedNineSliceBodyLiesAlongItsAngleAndTurnsGrey) {
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(solidTexture(20, 30, {40, 120, 250, 255}));
    engine::Scale9Sprite* body = engine::Scale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(body, nullptr);
    body->setContentSize({20, 300});
    body->setAnchorPoint({0.5f, 0.0f});
    body->setPosition({640, 100});
    body->setRotation(30.0f); // clockwise: the top leans to the right
    scene->addChild(body);
    engine::Scale9Sprite* grey = engine::Scale9Sprite::createWithSpriteFrame(frame);
    grey->setContentSize({20, 100});
    grey->setPosition({100, 500});
    grey->setState(engine::Scale9Sprite::State::GRAY);
    scene->addChild(grey);
    ScenePreview::render(scene.get(), *target, 0);

    const float s = std::sin(30.0f * 3.14159265f / 180.0f);
    const float c = std::cos(30.0f * 3.14159265f / 180.0f);
    for (float along : {20.0f, 150.0f, 280.0f}) {
        const engine::Color4B p = at(*target, 640 + along * s, 100 + along * c);
        EXPECT_TRUE(near(p, 40, 120, 250)) << along << " " << show(p);
    }
    // Where the unrotated body would be, 250 points up, is now empty.
    EXPECT_TRUE(near(at(*target, 640, 350), 0, 0, 0)) << show(at(*target, 640, 350));
    const engine::Color4B g = at(*target, 100, 500);
    EXPECT_GT(g.r, 20);
    EXPECT_TRUE(std::abs(g.r - g.g) <= 2 && std::abs(g.g - g.b) <= 2) << "grey " << show(g);
}

TEST_F(SdlRendererTest, HalfFullProgressBarFillsFromItsLeftEdge) {
    engine::LoadingBar* bar = engine::LoadingBar::create();
    ASSERT_NE(bar, nullptr);
    bar->loadTexture(
        engine::SpriteFrame::createWithTexture(solidTexture(200, 20, {0, 200, 0, 255})));
    bar->setPosition({640, 360}); // x 540..740
    bar->setPercent(50);
    scene->addChild(bar);
    engine::LoadingBar* right = engine::LoadingBar::create();
    right->loadTexture(
        engine::SpriteFrame::createWithTexture(solidTexture(200, 20, {200, 0, 200, 255})));
    right->setDirection(engine::LoadingBar::Direction::RIGHT);
    right->setPosition({640, 200});
    right->setPercent(25); // x 690..740
    scene->addChild(right);
    ScenePreview::render(scene.get(), *target, 0);

    EXPECT_TRUE(near(at(*target, 545, 360), 0, 200, 0)) << show(at(*target, 545, 360));
    EXPECT_TRUE(near(at(*target, 635, 360), 0, 200, 0));
    EXPECT_TRUE(near(at(*target, 645, 360), 0, 0, 0)) << show(at(*target, 645, 360));
    EXPECT_TRUE(near(at(*target, 735, 360), 0, 0, 0));
    EXPECT_TRUE(near(at(*target, 735, 200), 200, 0, 200)) << show(at(*target, 735, 200));
    EXPECT_TRUE(near(at(*target, 680, 200), 0, 0, 0)) << show(at(*target, 680, 200));
}

TEST_F(SdlRendererTest, FadedLabelDrawsItsTextAtItsOpacity) {
    auto text = packageText();
    ASSERT_TRUE(text) << "the package's fonts (res/fonts)";
    engine::TextRasterizer::setInstance(std::move(text));
    engine::Text* full = engine::Text::create("HHHH", "", 48);
    engine::Text* faded = engine::Text::create("HHHH", "", 48);
    ASSERT_NE(full, nullptr);
    full->setPosition({400, 400});
    faded->setPosition({400, 200});
    faded->setOpacity(128);
    faded->setColor({255, 255, 0});
    scene->addChild(full);
    scene->addChild(faded);
    ScenePreview::render(scene.get(), *target, 0);

    auto brightest = [&](float cy) {
        engine::Color4B best{0, 0, 0, 0};
        for (int y = static_cast<int>(cy) - 30; y < cy + 30; ++y) {
            for (int x = 300; x < 500; ++x) {
                const engine::Color4B p = at(*target, static_cast<float>(x), static_cast<float>(y));
                if (p.r + p.g + p.b > best.r + best.g + best.b) {
                    best = p;
                }
            }
        }
        return best;
    };
    const engine::Color4B f = brightest(400);
    const engine::Color4B h = brightest(200);
    EXPECT_GE(f.r, 250) << show(f);
    EXPECT_GE(f.b, 250) << "white text" << show(f);
    EXPECT_NEAR(h.r, 128, 4) << "half opacity over black" << show(h);
    EXPECT_NEAR(h.g, 128, 4) << show(h);
    EXPECT_LE(h.b, 4) << "yellow tint" << show(h);
    EXPECT_TRUE(near(at(*target, 400, 300), 0, 0, 0)) << "nothing between the labels";
}

TEST_F(SdlRendererTest, LetterboxKeepsTheDesignAreaInTheMiddleOfATallFrame) {
    auto tall = OffscreenTarget::create(1280, 1000); // show-all: scale 1, 140 px bars
    ASSERT_NE(tall, nullptr);
    scene->addChild(engine::LayerColor::create({30, 60, 90, 255}, 1280, 720));
    engine::Sprite* sprite =
        engine::Sprite::createWithTexture(solidTexture(20, 20, {255, 0, 0, 255}));
    sprite->setPosition({100, 100});
    scene->addChild(sprite);
    // Drawn outside the design area: must not show in the bars.
    engine::Sprite* outside =
        engine::Sprite::createWithTexture(solidTexture(40, 40, {255, 255, 255, 255}));
    outside->setPosition({640, 740});
    scene->addChild(outside);
    ScenePreview::render(scene.get(), *tall, 0);

    EXPECT_TRUE(near(tall->pixelAt(100, 140 + 619), 255, 0, 0)) << show(tall->pixelAt(100, 759));
    EXPECT_TRUE(near(tall->pixelAt(600, 500), 30, 60, 90));
    EXPECT_TRUE(near(tall->pixelAt(640, 130), 0, 0, 0))
        << "top bar " << show(tall->pixelAt(640, 130));
    EXPECT_TRUE(near(tall->pixelAt(640, 870), 0, 0, 0)) << "bottom bar";
    EXPECT_TRUE(near(tall->pixelAt(640, 145), 30, 60, 90)) << "design area starts at row 140";
    tall.reset();
}

TEST_F(SdlRendererTest, ClipAndColourRectanglesAndTextureUploadsOnce) {
    desktop::SdlRenderer& r = target->getRenderer();
    engine::FrameInfo frame;
    frame.designSize = {1280, 720};
    frame.frameSize = {1280, 720};
    frame.viewport = {0, 0, 1280, 720};
    engine::RefPtr<engine::Texture2D> tex(solidTexture(8, 8, {0, 0, 255, 255}));
    const engine::Vertex quad[4] = {{{0, 0}, {0, 1}, {255, 255, 255, 255}},
                                    {{8, 0}, {1, 1}, {255, 255, 255, 255}},
                                    {{8, 8}, {1, 0}, {255, 255, 255, 255}},
                                    {{0, 8}, {0, 0}, {255, 255, 255, 255}}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    for (int pass = 0; pass < 2; ++pass) {
        r.beginFrame(frame);
        r.pushClip({100, 100, 50, 50});
        r.fillRect({0, 0, 1280, 720}, engine::AffineTransform::IDENTITY, {200, 100, 0, 255});
        r.popClip();
        engine::DrawState half;
        half.tint = {255, 255, 255, 128};
        r.drawTriangles(tex.get(), quad, idx, engine::AffineTransform::translation(500, 500), half);
        r.endFrame();
    }
    EXPECT_EQ(r.getUploads(), 1) << "an unchanged texture is uploaded once";
    EXPECT_TRUE(near(at(*target, 120, 120), 200, 100, 0));
    EXPECT_TRUE(near(at(*target, 155, 120), 0, 0, 0)) << "clipped away";
    EXPECT_TRUE(near(at(*target, 504, 504), 0, 0, 128)) << show(at(*target, 504, 504));
    // A changed texture is uploaded again.
    tex->updatePixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    r.beginFrame(frame);
    r.drawTriangles(tex.get(), quad, idx, engine::AffineTransform::translation(500, 500), {});
    r.endFrame();
    EXPECT_EQ(r.getUploads(), 2);
    EXPECT_TRUE(near(at(*target, 504, 504), 255, 255, 255));
}

TEST_F(SdlRendererTest, ClipsOutsideAFrameOrUnmatchedAreLoggedAndChangeNothing) {
    auto fresh = OffscreenTarget::create(64, 64);
    ASSERT_NE(fresh, nullptr);
    desktop::SdlRenderer& r = fresh->getRenderer();
    testing_support::LogCapture log;
    r.pushClip({0, 0, 8, 8}); // before any frame
    engine::FrameInfo frame;
    frame.designSize = frame.frameSize = {64, 64};
    frame.viewport = {0, 0, 64, 64};
    r.beginFrame(frame);
    r.popClip();
    r.fillRect({0, 0, 64, 64}, engine::AffineTransform::IDENTITY, {0, 255, 0, 255});
    r.endFrame();
    EXPECT_TRUE(near(fresh->pixelAt(40, 40), 0, 255, 0)) << "the viewport still clips alone";
    ASSERT_EQ(log.texts().size(), 2u);
    EXPECT_NE(log.texts()[0].find("pushClip outside a frame"), std::string::npos);
    EXPECT_NE(log.texts()[1].find("popClip without a matching pushClip"), std::string::npos);
}

TEST_F(SdlRendererTest, TextureOutlivesTheRendererThatUploadedIt) {
    engine::RefPtr<engine::Texture2D> tex(solidTexture(8, 8, {0, 255, 0, 255}));
    const engine::Vertex quad[4] = {{{0, 0}, {0, 1}, {255, 255, 255, 255}},
                                    {{8, 0}, {1, 1}, {255, 255, 255, 255}},
                                    {{8, 8}, {1, 0}, {255, 255, 255, 255}},
                                    {{0, 8}, {0, 0}, {255, 255, 255, 255}}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    engine::FrameInfo frame;
    frame.designSize = frame.frameSize = {64, 64};
    frame.viewport = {0, 0, 64, 64};
    for (int round = 0; round < 2; ++round) {
        // Each target uploads its own copy; the first one's is gone with it.
        auto small = OffscreenTarget::create(64, 64);
        ASSERT_NE(small, nullptr);
        small->getRenderer().beginFrame(frame);
        small->getRenderer().drawTriangles(tex.get(), quad, idx,
                                           engine::AffineTransform::translation(10, 10), {});
        small->getRenderer().endFrame();
        EXPECT_EQ(small->getRenderer().getUploads(), 1);
        EXPECT_TRUE(near(small->pixelAt(14, 64 - 1 - 14), 0, 255, 0)) << round;
    }
}

TEST_F(SdlRendererTest, BoxedTextIsAlignedInsideItsBox) {
    auto text = packageText();
    ASSERT_TRUE(text) << "the package's fonts (res/fonts)";
    engine::TextStyle style;
    style.fontSize = 30;
    style.box = {300, 80};
    style.hAlign = engine::TextHAlignment::RIGHT;
    style.vAlign = engine::TextVAlignment::TOP;
    const engine::Size natural = text->measure("Run", style);
    EXPECT_GT(natural.width, 30);
    EXPECT_LT(natural.width, 100);
    engine::RefPtr<engine::Texture2D> tex(text->rasterize("Run", style));
    ASSERT_NE(tex.get(), nullptr);
    ASSERT_EQ(tex->getWidth(), 300);
    ASSERT_EQ(tex->getHeight(), 80);
    int minX = 300;
    int maxY = 0;
    const auto& px = tex->getPixels();
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (px[(static_cast<size_t>(y) * 300 + x) * 4 + 3] > 128) {
                minX = std::min(minX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    EXPECT_GT(minX, 300 - natural.width - 4) << "right-aligned";
    EXPECT_LT(maxY, natural.height + 2) << "top-aligned";
    EXPECT_EQ(text->rasterize("", style), nullptr);
}

TEST_F(SdlRendererTest, FadeTransitionPassesThroughBlack) {
    scene->addChild(engine::LayerColor::create({0, 0, 255, 255}, 1280, 720));
    // Held here: rendering the first scene drains the autorelease pool.
    engine::RefPtr<engine::Scene> next(engine::Scene::create());
    next->addChild(engine::LayerColor::create({255, 0, 0, 255}, 1280, 720));
    ScenePreview::render(scene.get(), *target, 0);
    EXPECT_TRUE(near(at(*target, 640, 360), 0, 0, 255));

    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(&target->getRenderer());
    director->replaceScene(engine::TransitionFade::create(1.0f, next.get()));
    for (int i = 0; i < 30; ++i) {
        director->tick(1.0f / 60.0f);
    }
    const engine::Color4B mid = at(*target, 640, 360);
    EXPECT_LE(mid.r + mid.g + mid.b, 30) << "near black at the midpoint " << show(mid);
    for (int i = 0; i < 45; ++i) {
        director->tick(1.0f / 60.0f);
    }
    EXPECT_TRUE(near(at(*target, 640, 360), 255, 0, 0)) << show(at(*target, 640, 360));
    director->setRenderer(nullptr);
}

TEST_F(SdlRendererTest, SceneFileRendersToARealPictureAndAPng) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "FALLBEAT_SOURCE_DIR names the package root";
    ASSERT_TRUE(ScenePreview::installPackage(root));
    engine::Scene* play = ScenePreview::sceneFromFile("Game4KeyLayer.csb");
    ASSERT_NE(play, nullptr);
    ScenePreview::render(play, *target, 0);

    const std::vector<uint8_t> px = target->readPixels();
    std::set<uint32_t> colours;
    size_t dark = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        dark += px[i] + px[i + 1] + px[i + 2] < 30 ? 1 : 0;
    }
    EXPECT_GT(colours.size(), 2000u) << "a picture, not a flat fill";
    EXPECT_LT(dark, px.size() / 4 * 9 / 10) << "not blank";
    // The hit key of lane 1 is drawn in its lane's pink around the band centre (209, 110).
    bool pink = false;
    for (int x = 120; x < 300 && !pink; ++x) {
        const engine::Color4B p = at(*target, static_cast<float>(x), 110);
        pink = p.r > 200 && p.b > 100 && p.g < 150;
    }
    EXPECT_TRUE(pink) << "lane 1's hit key";

    const std::string png =
        (std::filesystem::temp_directory_path() / "fallbeat_render_test.png").string();
    ASSERT_TRUE(target->savePng(png));
    EXPECT_GT(std::filesystem::file_size(png), 10000u);
    std::filesystem::remove(png);
    EXPECT_FALSE(desktop::PngWriter::write(png, 4, 4, std::vector<uint8_t>(3)));
}

TEST_F(SdlRendererTest, EveryDemoPreviewBuildsAndDrawsWithoutErrors) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "FALLBEAT_SOURCE_DIR names the package root";
    ASSERT_TRUE(ScenePreview::installPackage(root));
    for (const std::string& name : desktop::DemoScenes::names()) {
        SCOPED_TRACE(name);
        testing_support::LogCapture log;
        engine::Scene* demo = desktop::DemoScenes::create(name);
        ASSERT_NE(demo, nullptr);
        ScenePreview::render(demo, *target, 0.1f);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
        const std::vector<uint8_t> px = target->readPixels();
        std::set<uint32_t> colours;
        for (size_t i = 0; i < px.size(); i += 16) {
            colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        }
        EXPECT_GT(colours.size(), 1000u);
    }
    EXPECT_EQ(desktop::DemoScenes::create("demo:nothing"), nullptr);
}

} // namespace
