// The engine's Renderer on SDL2: textured and coloured triangles through SDL_RenderGeometry,
// mapped from design space into the frame's letterboxed viewport.
// Works with any SDL_Renderer: a window's, or the software renderer of a memory surface.
#pragma once

#include "engine/core/render/FramePixels.h"
#include "engine/core/render/Renderer.h"

#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace desktop {

class SdlRenderer : public engine::Renderer {
public:
    // `renderer` is not owned and must outlive this object. Textures uploaded through this
    // object are destroyed with it (the engine's Texture2D may live longer: its cached upload
    // is then dropped and made again by the next renderer that draws it).
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Colour of the letterbox borders and of the cleared design area (default black).
    void setClearColor(const engine::Color4B& color) { m_clearColor = color; }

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

    // Draw calls that reached SDL since beginFrame (for tests and statistics).
    int getDrawCalls() const { return m_drawCalls; }
    // Textures uploaded since construction (a texture is uploaded again only when it changes).
    int getUploads() const { return m_uploads; }

    // Shared with the per-texture cache entries so that they can tell whether the renderer
    // that uploaded them is still alive.
    struct Context;

private:
    SDL_Texture* textureFor(const engine::Texture2D& texture, bool grey);
    void applyClip();

    SDL_Renderer* m_renderer;
    std::shared_ptr<Context> m_context;
    engine::FramePixels m_pixels; // the frame's pixels and clips
    engine::Color4B m_clearColor{0, 0, 0, 255};
    std::vector<SDL_Vertex> m_scratchVertices;
    std::vector<int> m_scratchIndices;
    int m_drawCalls = 0;
    int m_uploads = 0;
};

} // namespace desktop
