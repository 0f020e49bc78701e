// Collects textured quads (two triangles each) and hands them to the Renderer in one call.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace engine {

class SpriteFrame;

class QuadBatch {
public:
    void clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    bool empty() const { return m_indices.empty(); }

    // A quad covering `rect` (node space) with texture coordinates given per corner.
    void addQuad(const Rect& rect, const Vec2& uvBottomLeft, const Vec2& uvBottomRight,
                 const Vec2& uvTopLeft, const Vec2& uvTopRight,
                 const Color4B& color = Color4B::WHITE);
    // The part (fx0..fx1, fy0..fy1, fractions of the trimmed picture, y up) of a sprite frame
    // drawn over `rect`. Honours the frame's rotation in its sheet.
    void addFrameQuad(const SpriteFrame& frame, const Rect& rect, float fx0, float fy0, float fx1,
                      float fy1, const Color4B& color = Color4B::WHITE);

    // One drawTriangles call; nothing when empty.
    void draw(Renderer& renderer, const Texture2D* texture, const AffineTransform& nodeToDesign,
              const DrawState& state) const;

    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<uint16_t>& indices() const { return m_indices; }

private:
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

} // namespace engine
