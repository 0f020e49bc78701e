// The engine's Renderer on OpenGL ES 2: one shader of texture x colour, the engine's blend
// modes, nested scissor clips, textures uploaded once and again after a change, and the loss
// of the GL context. The same object serves the desktop window, an off-screen frame and an
// Android surface.
// Geometry is mapped from design space to frame pixels exactly as SDL's renderer does it, and
// drawn with the same shader arithmetic, blend factors and filtering as SDL's "opengles2"
// render driver, so the frames of the two are equal to the pixel on one GL implementation.
#pragma once

#include "engine/core/render/FramePixels.h"
#include "engine/core/render/Renderer.h"
#include "platform/gles/GlesApi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class Texture2D;
}

namespace gles {

class GlesRenderer : public engine::Renderer {
public:
    // Where frames go, which decides how design space meets GL's bottom-left origin:
    // Window: the default framebuffer of a window or surface (presented as GL shows it);
    // Framebuffer: a framebuffer object read back top row first (glReadPixels row 0 is the top).
    enum class Target { Window, Framebuffer };

    // `gl` must stay loaded for this object's life. The context it belongs to must be current
    // whenever this object is called or destroyed (main thread). Textures uploaded here are
    // deleted with it; a Texture2D that outlives it is uploaded again by the next renderer.
    GlesRenderer(const GlesApi& gl, Target target);
    ~GlesRenderer() override;
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    // True once the shaders compiled and linked in the current context (else draws are
    // dropped and the reason is logged once).
    bool isReady();

    // Colour of the letterbox borders and of the cleared design area (default black).
    void setClearColor(const engine::Color4B& color) { m_clearColor = color; }
    // The framebuffer's size in pixels (the window's drawable, the off-screen frame). Frames
    // use the FrameInfo's frame size when this is not set.
    void setOutputSize(int width, int height);
    // Uploaded textures that can load their pixels again let go of their memory copy (default
    // on). Off keeps them, for a renderer that is swapped with another every frame.
    void setReleaseUploadedPixels(bool release) { m_releasePixels = release; }

    // The GL context is gone (an Android surface lost with its context, a device reset): every
    // GL name of this renderer is forgotten without a delete, since the names died with the
    // context. The next frame makes the shaders, buffers and textures again in the context that
    // is current then; textures whose memory copy was released load it from their file again.
    void contextLost();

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

    // The frame just drawn as RGBA8, rows top to bottom (before it is presented).
    std::vector<uint8_t> readPixels() const;

    // GL draw calls since beginFrame (batches of triangles that share a texture, blend and clip).
    int getDrawCalls() const { return m_drawCalls; }
    // Texture uploads since construction (a texture is uploaded again only when it changes).
    int getUploads() const { return m_uploads; }
    // Bytes of texture storage this renderer holds in its context (what a GPU keeps).
    std::size_t getTextureBytes() const;
    // Textures alive in this renderer's context.
    std::size_t getTextureCount() const;

    // Shared with the per-texture entries, so that they know whether the renderer and the
    // context they were uploaded into are still alive.
    struct Shared;
    // How a batch meets the frame: the engine's two modes, and Replace for an opaque draw in
    // the alpha mode (the same pixels without reading the frame).
    enum class Blend { Alpha, Additive, Replace };

private:
    struct GpuVertex {
        float x, y;         // frame pixels, origin top left
        uint8_t r, g, b, a; // vertex colour x tint
        float u, v;
    };

    static bool pixelAligned(const std::vector<GpuVertex>& vertices, float width, float height);
    bool makeResources();
    // The texture's GL name (uploaded now if needed), 0 when it has no pixels; `opaque` tells
    // whether every texel is opaque.
    GLuint textureFor(const engine::Texture2D& texture, bool grey, bool& opaque);
    void flush();
    void applyClip();
    void applyViewport();

    const GlesApi& m_gl;
    Target m_target;
    std::shared_ptr<Shared> m_shared;
    bool m_resourcesTried = false;
    // Texture x colour; texture alone (every vertex opaque white); colour alone.
    struct Program {
        GLuint id = 0;
        GLint projection = -1;
    };
    static constexpr int kTextured = 0;
    static constexpr int kCopy = 1;
    static constexpr int kSolid = 2;
    static constexpr int kPrograms = 3;
    Program m_programs[kPrograms];
    GLuint m_buffers[2] = {0, 0}; // vertices, indices

    engine::FramePixels m_pixels; // the frame's pixels and clips
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    engine::Color4B m_clearColor{0, 0, 0, 255};
    bool m_releasePixels = true;

    // The batch being gathered: triangles with one texture (0 = none) and one blend.
    std::vector<GpuVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    GLuint m_batchTexture = 0;
    Blend m_batchBlend = Blend::Alpha;
    bool m_batchNearest = false;
    bool m_batchWhite = false;
    std::vector<GpuVertex> m_scratch;
    // The filter each texture is set to (switched per batch).
    std::unordered_map<GLuint, GLint> m_filters;
    bool m_inFrame = false;

    int m_drawCalls = 0;
    int m_uploads = 0;
};

} // namespace gles
