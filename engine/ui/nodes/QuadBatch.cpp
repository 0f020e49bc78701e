// Quad collection for sprite-like nodes.
#include "engine/ui/nodes/QuadBatch.h"

#include "engine/ui/textures/SpriteFrame.h"

namespace engine {

void QuadBatch::addQuad(const Rect& rect, const Vec2& uvBottomLeft, const Vec2& uvBottomRight,
                        const Vec2& uvTopLeft, const Vec2& uvTopRight, const Color4B& color) {
    // 16-bit indices: a batch holds at most 16384 quads; more are dropped rather than wrapped.
    if (m_vertices.size() + 4 > 65536) {
        return;
    }
    auto base = static_cast<uint16_t>(m_vertices.size());
    float x0 = rect.getMinX();
    float x1 = rect.getMaxX();
    float y0 = rect.getMinY();
    float y1 = rect.getMaxY();
    m_vertices.push_back({Vec2(x0, y0), uvBottomLeft, color});
    m_vertices.push_back({Vec2(x1, y0), uvBottomRight, color});
    m_vertices.push_back({Vec2(x0, y1), uvTopLeft, color});
    m_vertices.push_back({Vec2(x1, y1), uvTopRight, color});
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t i : quad) {
        m_indices.push_back(static_cast<uint16_t>(base + i));
    }
}

void QuadBatch::addFrameQuad(const SpriteFrame& frame, const Rect& rect, float fx0, float fy0,
                             float fx1, float fy1, const Color4B& color) {
    addQuad(rect, frame.uvAt(fx0, fy0), frame.uvAt(fx1, fy0), frame.uvAt(fx0, fy1),
            frame.uvAt(fx1, fy1), color);
}

void QuadBatch::draw(Renderer& renderer, const Texture2D* texture,
                     const AffineTransform& nodeToDesign, const DrawState& state) const {
    if (m_indices.empty()) {
        return;
    }
    renderer.drawTriangles(texture, m_vertices, m_indices, nodeToDesign, state);
}

} // namespace engine
