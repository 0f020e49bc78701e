// A surfaceless EGL context for GLES 2.
#include "platform/gles/egl/EglContext.h"

#include "engine/base/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace gles {

namespace {

// Builds a GLES 2 context that draws to no surface, and tears it down again. createSurfaceless
// walks from client extensions to display, configuration, context and function table, and gives up
// at the first step EGL cannot serve, with the reason in the caller's string. The display and
// configuration outlive a context, so recreate can replace a lost one through the same makeContext
// that the first came from. GL calls reach whichever context is current on the thread, so
// makeCurrent must come first when other code has switched it.
void* procAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool fail(std::string* error, std::string why) {
    if (error != nullptr) {
        *error = std::move(why);
    }
    return false;
}

// Accepts whole names only, as one extension's name can begin another's. Looking for EGL_KHR_image
// in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and passed over, and the
// search goes on 13 characters later to the second, which ends the list. A null list, which
// eglQueryString gives on failure, counts as having no extensions.
bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) {
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<EglContext> EglContext::createSurfaceless(std::string* error) {
    // Without a display this asks for the client extensions, which tell what platforms EGL offers
    // before one is opened.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        fail(error, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
        return nullptr;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        fail(error, "EGL has no eglGetPlatformDisplayEXT");
        return nullptr;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        fail(error, "cannot initialise the surfaceless EGL display");
        return nullptr;
    }
    // From here on an early return runs the destructor, which copes with a context not made yet.
    std::unique_ptr<EglContext> context(new EglContext());
    context->m_display = display;
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        fail(error, "EGL cannot make a context current without a surface");
        return nullptr;
    }
    // eglCreateContext makes a context for the API bound to the calling thread, so this comes
    // before makeContext.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        fail(error, "EGL has no OpenGL ES");
        return nullptr;
    }
    // The colour sizes are minimums. EGL_SURFACE_TYPE is named because its default asks for window
    // support.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0.
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE || count < 1) {
        fail(error, "EGL has no RGBA8 configuration for OpenGL ES 2");
        return nullptr;
    }
    context->m_config = config;
    if (!context->makeContext(error)) {
        return nullptr;
    }
    std::string missing;
    if (!context->m_api.load(&procAddress, &missing)) {
        fail(error, "the GLES 2 context lacks " + missing);
        return nullptr;
    }
    return context;
}

// Needs m_display and m_config set and no context held, since m_context is overwritten. If the
// context is made but cannot become current, it stays in m_context for destroyContext to free.
bool EglContext::makeContext(std::string* error) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        return fail(error, "EGL refuses an OpenGL ES 2 context (error 0x" +
                               std::to_string(eglGetError()) + ")");
    }
    m_context = context;
    if (!makeCurrent()) {
        return fail(error, "EGL cannot make the context current");
    }
    return true;
}

EglContext::~EglContext() {
    destroyContext();
    // The display stays initialised for the process (EGL hands out the same one each time):
    // eglTerminate would unload Mesa's driver, whose caches then look leaked to LeakSanitizer.
    if (m_display != nullptr) {
        // Frees EGL's state for the thread that runs the destructor, and releases any context
        // current there.
        eglReleaseThread();
    }
}

bool EglContext::makeCurrent() {
    return m_context != nullptr &&
           eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void EglContext::destroyContext() {
    if (m_context == nullptr) {
        return;
    }
    // Unbound first, because EGL puts off destroying a context that is still current. Another
    // context that is current on this thread stays so.
    if (eglGetCurrentContext() == m_context) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(m_display, m_context);
    // Makes a second call do nothing and makeCurrent return false until recreate succeeds.
    m_context = nullptr;
}

bool EglContext::recreate(std::string* error) {
    destroyContext();
    return makeContext(error);
}

std::string EglContext::renderer() const {
    if (m_api.GetString == nullptr) {
        return {};
    }
    // glGetString gives null when no context is current, and a std::string must not be built from
    // null.
    const auto* text = reinterpret_cast<const char*>(m_api.GetString(GL_RENDERER));
    return text != nullptr ? text : "";
}

} // namespace gles
