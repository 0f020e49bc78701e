// A GLES 2 context without any window or display server: Mesa's EGL on the surfaceless
// platform (llvmpipe, or a GPU's render node). For headless screenshots, previews and tests;
// frames go into a FramebufferTarget.
#pragma once

#include "platform/gles/GlesApi.h"

#include <memory>
#include <string>

namespace gles {

class EglContext {
public:
    // Null, with the reason in `error`, when EGL has no surfaceless platform or refuses a
    // GLES 2 context. The new context is current on the calling thread.
    static std::unique_ptr<EglContext> createSurfaceless(std::string* error = nullptr);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes this context current on the calling thread (another library may have made its own
    // current meanwhile). False when EGL refuses.
    bool makeCurrent();
    // Destroys the context, as a device does when an app loses its surface: every GL name made
    // in it is gone. recreate() makes a fresh one (current); the API table stays valid.
    void destroyContext();
    bool recreate(std::string* error = nullptr);
    const GlesApi& api() const { return m_api; }
    // "OpenGL ES 3.2 Mesa 22.3.6" and the like.
    std::string version() const { return m_api.version(); }
    // The EGL vendor and the GL renderer ("llvmpipe (LLVM 15.0.6, 256 bits)").
    std::string renderer() const;

private:
    EglContext() = default;
    bool makeContext(std::string* error);

    void* m_display = nullptr; // EGLDisplay
    void* m_config = nullptr;  // EGLConfig
    void* m_context = nullptr; // EGLContext
    GlesApi m_api;
};

} // namespace gles
