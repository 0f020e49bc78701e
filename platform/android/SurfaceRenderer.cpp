// GLES entry points from the system's own GL libraries, and the renderer over them.
#include "platform/android/SurfaceRenderer.h"

#include "engine/base/Log.h"
#include "platform/gles/GlesRenderer.h"

#include <dlfcn.h>

namespace android_app {

namespace {

// Android names its GL libraries plainly; Linux gives them an ABI number.
constexpr const char* kGlesLibraries[] = {"libGLESv2.so", "libGLESv2.so.2"};
constexpr const char* kEglLibraries[] = {"libEGL.so", "libEGL.so.1"};

void* openFirst(const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (void* handle = dlopen(names[i], RTLD_NOW | RTLD_LOCAL)) {
            return handle;
        }
    }
    return nullptr;
}

// Opened once for the process and never closed: the driver stays loaded with the host's
// surface anyway.
struct GlLibraries {
    void* gles = nullptr;
    void* egl = nullptr;
    void* (*getProcAddress)(const char*) = nullptr;
    void* (*getCurrentContext)() = nullptr;
};

GlLibraries& libraries() {
    static GlLibraries libs = [] {
        GlLibraries l;
        l.gles = openFirst(kGlesLibraries, std::size(kGlesLibraries));
        l.egl = openFirst(kEglLibraries, std::size(kEglLibraries));
        if (l.egl != nullptr) {
            l.getProcAddress =
                reinterpret_cast<void* (*)(const char*)>(dlsym(l.egl, "eglGetProcAddress"));
            l.getCurrentContext =
                reinterpret_cast<void* (*)()>(dlsym(l.egl, "eglGetCurrentContext"));
        }
        return l;
    }();
    return libs;
}

// Core entry points straight from the GLES library (older Android EGLs give only extensions
// through eglGetProcAddress), anything else through EGL.
void* procAddress(const char* name) {
    GlLibraries& l = libraries();
    if (l.gles != nullptr) {
        if (void* fn = dlsym(l.gles, name)) {
            return fn;
        }
    }
    return l.getProcAddress != nullptr ? l.getProcAddress(name) : nullptr;
}

void* currentContext() {
    GlLibraries& l = libraries();
    return l.getCurrentContext != nullptr ? l.getCurrentContext() : nullptr;
}

} // namespace

SurfaceRenderer::SurfaceRenderer() = default;

SurfaceRenderer::~SurfaceRenderer() {
    if (m_renderer && (m_context == nullptr || currentContext() != m_context)) {
        // The names died with their context: nothing to delete in another one.
        m_renderer->contextLost();
    }
}

bool SurfaceRenderer::load(std::string& error) {
    if (m_loaded) {
        return true;
    }
    std::string missing;
    if (libraries().egl == nullptr && libraries().gles == nullptr) {
        error = "no GL library (libGLESv2, libEGL) can be opened";
        return false;
    }
    if (!m_api.load(&procAddress, &missing)) {
        error = "the GL library lacks gl" + missing;
        return false;
    }
    m_isBuffer = reinterpret_cast<GLboolean(GL_APIENTRY*)(GLuint)>(procAddress("glIsBuffer"));
    if (m_isBuffer == nullptr) {
        error = "the GL library lacks glIsBuffer";
        return false;
    }
    m_loaded = true;
    return true;
}

bool SurfaceRenderer::hasCurrentContext() const {
    return currentContext() != nullptr;
}

bool SurfaceRenderer::surfaceCreated(int width, int height, std::string& error) {
    if (!load(error)) {
        return false;
    }
    void* context = currentContext();
    if (context == nullptr) {
        error = "no GL context is current on the game thread";
        return false;
    }
    if (!m_renderer) {
        m_renderer =
            std::make_unique<gles::GlesRenderer>(m_api, gles::GlesRenderer::Target::Window);
    } else if (context != m_context) {
        m_renderer->contextLost();
    }
    m_context = context;
    m_renderer->setOutputSize(width, height);
    if (!m_renderer->isReady()) {
        error = "the GL context cannot run the renderer's shaders (see the log)";
        return false;
    }
    engine::log("native: drawing with %s, %d x %d", m_api.version().c_str(), width, height);
    return true;
}

bool SurfaceRenderer::sameContext(void* context) const {
    return context == m_context && m_probe != 0 && m_isBuffer(m_probe) == GL_TRUE;
}

void SurfaceRenderer::makeProbe() {
    // A buffer name exists once it has been bound.
    m_probe = 0;
    m_api.GenBuffers(1, &m_probe);
    m_api.BindBuffer(GL_ARRAY_BUFFER, m_probe);
    m_api.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void SurfaceRenderer::resize(int width, int height) {
    if (m_renderer) {
        m_renderer->setOutputSize(width, height);
    }
}

} // namespace android_app
