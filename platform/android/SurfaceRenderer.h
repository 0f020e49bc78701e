// The GPU renderer over the host's surface: the engine's GLES 2 renderer in the GL context the
// host made current (a GLSurfaceView's), with its entry points found at run time, so the library
// links no GL library; and the context's loss and renewal.
#pragma once

#include "platform/gles/GlesApi.h"

#include <memory>
#include <string>

namespace gles {
class GlesRenderer;
}

namespace android_app {

// One per process (the library's). GL thread only (the game thread, where the host's context is
// current): every call and the destruction.
class SurfaceRenderer {
public:
    SurfaceRenderer();
    ~SurfaceRenderer();
    SurfaceRenderer(const SurfaceRenderer&) = delete;
    SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;

    // The host made a surface of width x height pixels whose context is current. The first one
    // makes the renderer; one with a new context (the old one was lost with its surface) has it
    // forget its GL names and make them again in the new context at the next frame, textures
    // loaded again from their files; the same context again only takes the size. False, with the
    // reason in `error`, when the GL entry points cannot be found or the context cannot compile
    // the renderer's shaders (the game then draws nothing, headless).
    bool surfaceCreated(int width, int height, std::string& error);
    // The surface's new size in pixels.
    void resize(int width, int height);
    // Null until a surface has been made.
    gles::GlesRenderer* renderer() { return m_renderer.get(); }
    // Whether a context is current on this thread (none after the host lost its surface).
    bool hasCurrentContext() const;

private:
    bool load(std::string& error);

    // True when the current context is the one the renderer's names live in. A context's handle
    // alone cannot tell (a new context may reuse a lost one's address), so a buffer name made in
    // the renderer's context is asked for as well.
    bool sameContext(void* context) const;
    void makeProbe();

    gles::GlesApi m_api;
    bool m_loaded = false;
    std::unique_ptr<gles::GlesRenderer> m_renderer;
    void* m_context = nullptr; // the EGLContext the renderer's names live in
    GLuint m_probe = 0;        // a buffer name of that context
    GLboolean(GL_APIENTRY* m_isBuffer)(GLuint) = nullptr;
};

} // namespace android_app
