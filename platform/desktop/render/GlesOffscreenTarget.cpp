// GLES frames in a surfaceless EGL context.
#include "platform/desktop/render/GlesOffscreenTarget.h"

#include "engine/base/Log.h"
#include "platform/gles/FramebufferTarget.h"
#include "platform/gles/GlesRenderer.h"
#include "platform/gles/egl/EglContext.h"

namespace desktop {

std::unique_ptr<GlesOffscreenTarget> GlesOffscreenTarget::create(int width, int height,
                                                                 std::string* error) {
    std::unique_ptr<GlesOffscreenTarget> target(new GlesOffscreenTarget());
    target->m_width = width;
    target->m_height = height;
    target->m_context = gles::EglContext::createSurfaceless(error);
    if (!target->m_context) {
        return nullptr;
    }
    target->m_frame = gles::FramebufferTarget::create(target->m_context->api(), width, height);
    if (!target->m_frame) {
        if (error != nullptr) {
            *error = "no framebuffer of " + std::to_string(width) + "x" + std::to_string(height);
        }
        return nullptr;
    }
    target->m_renderer = std::make_unique<gles::GlesRenderer>(
        target->m_context->api(), gles::GlesRenderer::Target::Framebuffer);
    target->m_renderer->setOutputSize(width, height);
    if (!target->m_renderer->isReady()) {
        if (error != nullptr) {
            *error = "the GLES renderer's shaders do not build";
        }
        return nullptr;
    }
    return target;
}

GlesOffscreenTarget::~GlesOffscreenTarget() {
    if (m_context && m_context->makeCurrent()) {
        m_renderer.reset();
        m_frame.reset();
    } else {
        // No context to delete names in: they go with it.
        if (m_renderer) {
            m_renderer->contextLost();
        }
        if (m_frame) {
            m_frame->forget();
        }
        m_renderer.reset();
        m_frame.reset();
    }
}

engine::Renderer& GlesOffscreenTarget::renderer() {
    return *m_renderer;
}

void GlesOffscreenTarget::prepare() {
    m_context->makeCurrent();
    m_frame->bind();
}

std::vector<uint8_t> GlesOffscreenTarget::readPixels() {
    prepare();
    return m_renderer->readPixels();
}

bool GlesOffscreenTarget::loseContext() {
    m_frame->forget();
    m_renderer->contextLost();
    std::string error;
    if (!m_context->recreate(&error)) {
        engine::logError("GlesOffscreenTarget: no new context: %s", error.c_str());
        return false;
    }
    m_frame = gles::FramebufferTarget::create(m_context->api(), m_width, m_height);
    return m_frame != nullptr;
}

} // namespace desktop
