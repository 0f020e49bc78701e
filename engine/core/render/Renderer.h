// The drawing interface the node tree is visited into. Backends: NullRenderer (headless), the
// desktop platform's SDL2 renderer, the tests' recording renderer.
// Geometry arrives in node space with the node-to-design transform; design space is the
// design resolution (points, origin lower left, y up). The backend maps design space to the
// frame's viewport.
#pragma once

#include "engine/core/math/Math.h"

#include <cstdint>
#include <span>

namespace engine {

class Texture2D;

struct FrameInfo {
    Size designSize;     // design resolution in points
    Size frameSize;      // the frame (window or surface) in pixels
    Rect viewport;       // where design space lands in the frame, in pixels, origin top left
    float scaleX = 1.0f; // pixels per design point
    float scaleY = 1.0f;
};

struct Vertex {
    Vec2 position; // node space, points
    Vec2 uv;       // 0..1, (0,0) = top left texel of the texture
    Color4B color; // multiplied with the texture and the draw state's tint
};

enum class BlendMode { Alpha, Additive };

struct DrawState {
    // Displayed colour and opacity of the node; multiplied with every vertex colour.
    Color4B tint{255, 255, 255, 255};
    BlendMode blend = BlendMode::Alpha;
    // Draw desaturated (the grey state of disabled widgets).
    bool grey = false;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const FrameInfo& frame) = 0;
    // Triangles as index triples into `vertices`. `texture` null = untextured (vertex colours).
    virtual void drawTriangles(const Texture2D* texture, std::span<const Vertex> vertices,
                               std::span<const uint16_t> indices,
                               const AffineTransform& nodeToDesign, const DrawState& state) = 0;
    // A filled rectangle given in node space; `color` already carries the displayed opacity.
    virtual void fillRect(const Rect& rectInNode, const AffineTransform& nodeToDesign,
                          const Color4B& color) = 0;
    // Clips later draws to the intersection of every pushed rectangle (design space).
    virtual void pushClip(const Rect& rectInDesign) = 0;
    virtual void popClip() = 0;
    virtual void endFrame() = 0;
};

} // namespace engine
