// A renderer that draws nothing and counts what it was asked to draw; the headless default.
#pragma once

#include "engine/core/render/Renderer.h"

#include <cstddef>

namespace engine {

class NullRenderer : public Renderer {
public:
    struct Counts {
        std::size_t frames = 0;
        std::size_t triangleBatches = 0;
        std::size_t vertices = 0;
        std::size_t indices = 0;
        std::size_t rects = 0;
        std::size_t clips = 0;
    };

    void beginFrame(const FrameInfo& frame) override;
    void drawTriangles(const Texture2D* texture, std::span<const Vertex> vertices,
                       std::span<const uint16_t> indices, const AffineTransform& nodeToDesign,
                       const DrawState& state) override;
    void fillRect(const Rect& rectInNode, const AffineTransform& nodeToDesign,
                  const Color4B& color) override;
    void pushClip(const Rect& rectInDesign) override;
    void popClip() override;
    void endFrame() override;

    // Totals since construction or resetCounts().
    const Counts& getCounts() const { return m_counts; }
    void resetCounts() { m_counts = {}; }
    // Clip depth now; a visit that unbalances push/pop shows here.
    int getClipDepth() const { return m_clipDepth; }

private:
    Counts m_counts;
    int m_clipDepth = 0;
};

} // namespace engine
