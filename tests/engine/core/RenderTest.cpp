// Textures, the null renderer and what the Director hands a renderer each frame.
#include "engine/core/director/Director.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/nodes/Scene.h"
#include "engine/core/render/NullRenderer.h"
#include "engine/core/render/Texture2D.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using testing_support::HeadlessApp;

TEST(Texture2DTest, PixelsMustMatchTheSize) {
    testing_support::LogCapture log;
    HeadlessApp app;
    EXPECT_EQ(Texture2D::create(2, 2, std::vector<uint8_t>(15)), nullptr);
    EXPECT_EQ(Texture2D::create(0, 2, {}), nullptr);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    RefPtr<Texture2D> t = Texture2D::create(2, 1, std::vector<uint8_t>(8, 255));
    ASSERT_TRUE(t);
    const unsigned revision = t->getRevision();
    EXPECT_FALSE(t->updatePixels(3, 1, std::vector<uint8_t>(8)));
    EXPECT_EQ(t->getRevision(), revision) << "a refused update changes nothing";
    EXPECT_TRUE(t->updatePixels(1, 1, std::vector<uint8_t>(4)));
    EXPECT_EQ(t->getRevision(), revision + 1);
    EXPECT_EQ(t->getContentSize(), Size(1, 1));
}

TEST(NullRendererTest, CountsFramesAndDrawsWhenInstalledByDefault) {
    HeadlessApp app(HeadlessApp::Rendering::Null);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create({1, 2, 3, 255}));
    scene->addChild(LayerColor::create({1, 2, 3, 0})); // transparent: not drawn
    app.runScene(scene);
    app.frames(2);
    auto& null = static_cast<NullRenderer&>(app.director().getRenderer());
    EXPECT_EQ(null.getCounts().frames, 3u);
    EXPECT_EQ(null.getCounts().rects, 3u);
    EXPECT_EQ(null.getClipDepth(), 0);
}

TEST(FrameInfoTest, RendererGetsTheViewportOfTheView) {
    HeadlessApp app({2400, 1080});
    app.runScene(Scene::create());
    const FrameInfo& f = app.renderer().lastFrame();
    EXPECT_EQ(f.designSize, Size(1280, 720));
    EXPECT_EQ(f.frameSize, Size(2400, 1080));
    EXPECT_EQ(f.viewport, Rect(240, 0, 1920, 1080));
    EXPECT_FLOAT_EQ(f.scaleX, 1.5f);
}

#ifndef NDEBUG
TEST(NodeDeathTest, AddingANodeBelowItselfOrTwiceIsAProgrammerError) {
    HeadlessApp app;
    RefPtr<Node> parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    EXPECT_DEATH(child->addChild(parent.get()), "below itself");
    EXPECT_DEATH(parent->addChild(child), "already has a parent");
}
#endif

} // namespace
