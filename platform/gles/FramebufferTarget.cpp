// Off-screen frames in a framebuffer object.
#include "platform/gles/FramebufferTarget.h"

#include "engine/base/Log.h"

namespace gles {

// Makes and frees a framebuffer object whose colour buffer is a texture. create() leaves the
// framebuffer bound, and the texture bound on unit 0. The GL names go straight into the new
// object, so when the completeness check fails, its destructor deletes them. The GlesApi is held
// by reference and must outlive the target.
std::unique_ptr<FramebufferTarget> FramebufferTarget::create(const GlesApi& gl, int width,
                                                             int height) {
    if (width <= 0 || height <= 0) {
        engine::logError("FramebufferTarget: bad size %dx%d", width, height);
        return nullptr;
    }
    std::unique_ptr<FramebufferTarget> target(new FramebufferTarget(gl, width, height));
    gl.GenTextures(1, &target->m_texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, target->m_texture);
    // No mipmaps are uploaded, and the default minifying filter would need them. OpenGL ES 2 also
    // needs clamped edges to sample sizes that are not powers of two.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &target->m_framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target->m_framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->m_texture,
                            0);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        engine::logError("FramebufferTarget: a %dx%d RGBA framebuffer is incomplete (0x%x)", width,
                         height, status);
        return nullptr;
    }
    return target;
}

FramebufferTarget::~FramebufferTarget() {
    if (m_framebuffer != 0) {
        // Leaves the default framebuffer bound, whichever one was bound before.
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        m_gl.DeleteFramebuffers(1, &m_framebuffer);
    }
    if (m_texture != 0) {
        m_gl.DeleteTextures(1, &m_texture);
    }
}

void FramebufferTarget::bind() const {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
}

} // namespace gles
