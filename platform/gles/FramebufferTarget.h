// A framebuffer object with an RGBA8 colour texture: where frames are drawn without a window
// (screenshots, previews, tests), in whatever GL context is current.
#pragma once

#include "platform/gles/GlesApi.h"

#include <memory>

namespace gles {

class FramebufferTarget {
public:
    // Made and bound in the current context; null (logged) when the driver refuses it.
    static std::unique_ptr<FramebufferTarget> create(const GlesApi& gl, int width, int height);
    // Deletes the names; the context must be current (or lost: see forget()).
    ~FramebufferTarget();
    FramebufferTarget(const FramebufferTarget&) = delete;
    FramebufferTarget& operator=(const FramebufferTarget&) = delete;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Binds it as the draw and read framebuffer.
    void bind() const;
    // The context died with the names: nothing is deleted at destruction.
    void forget() { m_framebuffer = m_texture = 0; }

private:
    FramebufferTarget(const GlesApi& gl, int width, int height)
        : m_gl(gl), m_width(width), m_height(height) {}

    const GlesApi& m_gl;
    int m_width;
    int m_height;
    GLuint m_framebuffer = 0;
    GLuint m_texture = 0;
};

} // namespace gles
