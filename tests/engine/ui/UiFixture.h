// A test fixture for engine/ui nodes: a temporary asset root, clean engine singletons, a
// running scene driven by Director::tick, touch injection and a renderer that records draws.
#pragma once

#include "UiTestFiles.h"

#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/nodes/Scene.h"
#include "engine/core/render/Renderer.h"
#include "engine/core/render/Texture2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui_test {

// Records the draw calls of the last frame.
class DrawRecorder : public engine::Renderer {
public:
    struct Draw {
        const engine::Texture2D* texture = nullptr;
        std::vector<engine::Vertex> vertices;
        std::vector<uint16_t> indices;
        engine::AffineTransform nodeToDesign;
        engine::DrawState state;
    };
    struct Fill {
        engine::Rect rect;
        engine::AffineTransform nodeToDesign;
        engine::Color4B color;
    };

    void beginFrame(const engine::FrameInfo&) override {
        draws.clear();
        fills.clear();
        clips.clear();
    }
    void drawTriangles(const engine::Texture2D* texture, std::span<const engine::Vertex> v,
                       std::span<const uint16_t> i, const engine::AffineTransform& t,
                       const engine::DrawState& state) override {
        draws.push_back({texture, {v.begin(), v.end()}, {i.begin(), i.end()}, t, state});
    }
    void fillRect(const engine::Rect& r, const engine::AffineTransform& t,
                  const engine::Color4B& c) override {
        fills.push_back({r, t, c});
    }
    void pushClip(const engine::Rect& r) override {
        clips.push_back(r);
        ++depth;
    }
    void popClip() override { --depth; }
    void endFrame() override {}

    std::vector<Draw> draws;
    std::vector<Fill> fills;
    std::vector<engine::Rect> clips;
    int depth = 0;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a PNG under the asset root; pixel(x, y) with a top-left origin.
    std::string writePng(const std::string& relative, int w, int h,
                         const std::function<Rgba(int, int)>& pixel);
    // The running scene (made and entered by SetUp). Nodes a test creates live until the next
    // tick unless it adds them to the tree.
    engine::Scene* scene();
    void tick(float dt = 1.0f / 60.0f) { engine::Director::getInstance()->tick(dt); }
    void touchBegan(int id, float x, float y);
    void touchMoved(int id, float x, float y);
    void touchEnded(int id, float x, float y);
    void touchCancelled(int id, float x, float y);

    TempDir dir;
    DrawRecorder recorder;
    engine::Scene* m_scene = nullptr;
};

} // namespace ui_test
