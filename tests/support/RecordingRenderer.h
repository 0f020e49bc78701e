// A renderer for tests that records every draw call of the last frame, with its bounds in
// design space, so a test can ask what was drawn where.
#pragma once

#include "engine/core/render/Renderer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

class RecordingRenderer : public engine::Renderer {
public:
    enum class Kind { Triangles, FillRect, PushClip, PopClip };

    struct Call {
        Kind kind = Kind::Triangles;
        const engine::Texture2D* texture = nullptr; // Triangles; null = untextured
        std::string textureName;                    // the texture's name, empty when none
        std::vector<engine::Vertex> vertices;       // Triangles, node space
        std::vector<uint16_t> indices;              // Triangles
        engine::AffineTransform nodeToDesign;
        engine::DrawState state;   // Triangles
        engine::Color4B color;     // FillRect
        engine::Rect rect;         // FillRect (node space), PushClip (design)
        engine::Rect designBounds; // bounds of what is drawn, design space
    };

    void beginFrame(const engine::FrameInfo& frame) override;
    void drawTriangles(const engine::Texture2D* texture, std::span<const engine::Vertex> vertices,
                       std::span<const uint16_t> indices,
                       const engine::AffineTransform& nodeToDesign,
                       const engine::DrawState& state) override;
    void fillRect(const engine::Rect& rectInNode, const engine::AffineTransform& nodeToDesign,
                  const engine::Color4B& color) override;
    void pushClip(const engine::Rect& rectInDesign) override;
    void popClip() override;
    void endFrame() override;

    // The calls of the last frame (the frame being drawn while inside one), in order.
    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<const Call*> callsOfKind(Kind kind) const;
    // Triangle calls whose texture carries `textureName`.
    std::vector<const Call*> drawsOfTexture(const std::string& textureName) const;
    const engine::FrameInfo& lastFrame() const { return m_frame; }
    std::size_t frameCount() const { return m_frames; }
    int clipDepth() const { return m_clipDepth; }

private:
    std::vector<Call> m_calls;
    engine::FrameInfo m_frame;
    std::size_t m_frames = 0;
    int m_clipDepth = 0;
};

} // namespace testing_support
