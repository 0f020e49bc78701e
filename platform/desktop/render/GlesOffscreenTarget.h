// The GPU renderer drawing into a framebuffer object of a surfaceless EGL context: frames of
// the GLES renderer without a window or display server (Mesa's llvmpipe, or a GPU's node).
#pragma once

#include "platform/desktop/render/FrameTarget.h"

#include <memory>
#include <string>

namespace gles {
class EglContext;
class FramebufferTarget;
class GlesRenderer;
} // namespace gles

namespace desktop {

class GlesOffscreenTarget final : public FrameTarget {
public:
    // Null, with the reason in `error`, when no surfaceless GLES 2 context can be made.
    static std::unique_ptr<GlesOffscreenTarget> create(int width, int height,
                                                       std::string* error = nullptr);
    ~GlesOffscreenTarget() override;

    RendererKind kind() const override { return RendererKind::Gles; }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    engine::Renderer& renderer() override;
    gles::GlesRenderer& glesRenderer() { return *m_renderer; }
    gles::EglContext& context() { return *m_context; }
    // Makes the context current and binds the frame.
    void prepare() override;
    std::vector<uint8_t> readPixels() override;

    // Destroys the GL context and makes a new one, as a device does when the app loses its
    // surface; the renderer is told (contextLost) and the frame made again. For tests.
    bool loseContext();

private:
    GlesOffscreenTarget() = default;

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<gles::EglContext> m_context;
    std::unique_ptr<gles::FramebufferTarget> m_frame;
    std::unique_ptr<gles::GlesRenderer> m_renderer;
};

} // namespace desktop
