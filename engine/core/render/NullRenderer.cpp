// The counting renderer that draws nothing.
#include "engine/core/render/NullRenderer.h"

namespace engine {

void NullRenderer::beginFrame(const FrameInfo&) {
    ++m_counts.frames;
}

void NullRenderer::drawTriangles(const Texture2D*, std::span<const Vertex> vertices,
                                 std::span<const uint16_t> indices, const AffineTransform&,
                                 const DrawState&) {
    ++m_counts.triangleBatches;
    m_counts.vertices += vertices.size();
    m_counts.indices += indices.size();
}

void NullRenderer::fillRect(const Rect&, const AffineTransform&, const Color4B&) {
    ++m_counts.rects;
}

void NullRenderer::pushClip(const Rect&) {
    ++m_counts.clips;
    ++m_clipDepth;
}

void NullRenderer::popClip() {
    --m_clipDepth;
}

void NullRenderer::endFrame() {}

} // namespace engine
