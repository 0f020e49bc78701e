// The recording renderer for tests.
#include "tests/support/RecordingRenderer.h"

#include "engine/core/render/Texture2D.h"

#include <algorithm>

namespace testing_support {

void RecordingRenderer::beginFrame(const engine::FrameInfo& frame) {
    m_calls.clear();
    m_frame = frame;
    ++m_frames;
}

void RecordingRenderer::drawTriangles(const engine::Texture2D* texture,
                                      std::span<const engine::Vertex> vertices,
                                      std::span<const uint16_t> indices,
                                      const engine::AffineTransform& nodeToDesign,
                                      const engine::DrawState& state) {
    Call call;
    call.kind = Kind::Triangles;
    call.texture = texture;
    if (texture != nullptr) {
        call.textureName = texture->getName();
    }
    call.vertices.assign(vertices.begin(), vertices.end());
    call.indices.assign(indices.begin(), indices.end());
    call.nodeToDesign = nodeToDesign;
    call.state = state;
    if (!vertices.empty()) {
        engine::Vec2 lo = nodeToDesign.apply(vertices[0].position);
        engine::Vec2 hi = lo;
        for (const engine::Vertex& v : vertices) {
            const engine::Vec2 p = nodeToDesign.apply(v.position);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        call.designBounds = engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    }
    m_calls.push_back(std::move(call));
}

void RecordingRenderer::fillRect(const engine::Rect& rectInNode,
                                 const engine::AffineTransform& nodeToDesign,
                                 const engine::Color4B& color) {
    Call call;
    call.kind = Kind::FillRect;
    call.rect = rectInNode;
    call.nodeToDesign = nodeToDesign;
    call.color = color;
    call.designBounds = nodeToDesign.apply(rectInNode);
    m_calls.push_back(std::move(call));
}

void RecordingRenderer::pushClip(const engine::Rect& rectInDesign) {
    Call call;
    call.kind = Kind::PushClip;
    call.rect = rectInDesign;
    call.designBounds = rectInDesign;
    m_calls.push_back(std::move(call));
    ++m_clipDepth;
}

void RecordingRenderer::popClip() {
    Call call;
    call.kind = Kind::PopClip;
    m_calls.push_back(std::move(call));
    --m_clipDepth;
}

void RecordingRenderer::endFrame() {}

std::vector<const RecordingRenderer::Call*> RecordingRenderer::callsOfKind(Kind kind) const {
    std::vector<const Call*> out;
    for (const Call& c : m_calls) {
        if (c.kind == kind) {
            out.push_back(&c);
        }
    }
    return out;
}

std::vector<const RecordingRenderer::Call*>
RecordingRenderer::drawsOfTexture(const std::string& textureName) const {
    std::vector<const Call*> out;
    for (const Call& c : m_calls) {
        if (c.kind == Kind::Triangles && c.textureName == textureName) {
            out.push_back(&c);
        }
    }
    return out;
}

} // namespace testing_support
