// SDL2 window view.
#include "platform/desktop/app/SdlWindowView.h"

#include "engine/base/Log.h"
#include "platform/desktop/render/SdlRenderer.h"
#include "platform/gles/GlesApi.h"
#include "platform/gles/GlesRenderer.h"

#include <SDL.h>

namespace desktop {

SdlWindowView* SdlWindowView::create(const std::string& title, const engine::Rect& rect, float zoom,
                                     bool vsync, RendererKind kind) {
    const int w = int(rect.size.width * zoom);
    const int h = int(rect.size.height * zoom);
    auto* view = new SdlWindowView();
    bool open = false;
    if (kind == RendererKind::Gles) {
        open = view->openGles(title, w, h, vsync);
        if (!open) {
            engine::logWarning("desktop: no OpenGL ES 2 context for the window (%s); drawing "
                               "with SDL's renderer",
                               SDL_GetError());
        }
    }
    if (!open && !view->openSoftware(title, w, h, vsync)) {
        delete view;
        return nullptr;
    }
    int pw = w;
    int ph = h;
    view->drawableSize(pw, ph);
    view->init(title, {float(pw), float(ph)});
    view->autorelease();
    return view;
}

bool SdlWindowView::openSoftware(const std::string& title, int w, int h, bool vsync) {
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        engine::logError("desktop: cannot open the window: %s", SDL_GetError());
        return false;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    if (renderer == nullptr) {
        // No GPU driver (a virtual display): the software renderer draws the same picture.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        engine::logError("desktop: cannot create a renderer: %s", SDL_GetError());
        SDL_DestroyWindow(window);
        return false;
    }
    m_window = window;
    m_kind = RendererKind::Software;
    m_sdlRenderer = renderer;
    m_renderer = std::make_unique<SdlRenderer>(renderer);
    SDL_RendererInfo info{};
    m_vsync =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return true;
}

bool SdlWindowView::openGles(const std::string& title, int w, int h, bool vsync) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        return false;
    }
    auto gl = std::make_unique<gles::GlesApi>();
    std::string missing;
    if (!gl->load(&SDL_GL_GetProcAddress, &missing)) {
        SDL_SetError("the context lacks %s", missing.c_str());
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return false;
    }
    auto renderer = std::make_unique<gles::GlesRenderer>(*gl, gles::GlesRenderer::Target::Window);
    if (!renderer->isReady()) {
        SDL_SetError("the GLES renderer's shaders do not build (%s)", gl->version().c_str());
        renderer->contextLost(); // deleted with the context below
        renderer.reset();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return false;
    }
    // Adaptive vsync where there is one, else plain.
    m_vsync = vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (!vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    m_window = window;
    m_kind = RendererKind::Gles;
    m_glContext = context;
    m_gl = std::move(gl);
    m_glesRenderer = std::move(renderer);
    engine::log("desktop: the window draws with %s", m_gl->version().c_str());
    return true;
}

SdlWindowView::~SdlWindowView() {
    m_renderer.reset();
    if (m_glesRenderer) {
        SDL_GL_MakeCurrent(m_window, m_glContext);
        m_glesRenderer.reset();
    }
    if (m_glContext != nullptr) {
        SDL_GL_DeleteContext(m_glContext);
    }
    if (m_sdlRenderer != nullptr) {
        SDL_DestroyRenderer(m_sdlRenderer);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
}

engine::Renderer& SdlWindowView::renderer() const {
    if (m_glesRenderer) {
        return *m_glesRenderer;
    }
    return *m_renderer;
}

void SdlWindowView::drawableSize(int& w, int& h) const {
    if (m_glContext != nullptr) {
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        m_glesRenderer->setOutputSize(w, h);
    } else if (SDL_GetRendererOutputSize(m_sdlRenderer, &w, &h) != 0) {
        w = h = 0;
    }
}

void SdlWindowView::syncFrameSize() {
    int pw = 0;
    int ph = 0;
    drawableSize(pw, ph);
    if (pw > 0 && ph > 0 &&
        (float(pw) != getFrameSize().width || float(ph) != getFrameSize().height)) {
        setFrameSize(float(pw), float(ph));
    }
}

float SdlWindowView::pixelRatioX() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return w > 0 ? getFrameSize().width / float(w) : 1.0f;
}

float SdlWindowView::pixelRatioY() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return h > 0 ? getFrameSize().height / float(h) : 1.0f;
}

double SdlWindowView::refreshHz() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
        return 0.0;
    }
    return double(mode.refresh_rate);
}

void SdlWindowView::toggleFullscreen() {
    setFullscreen(!isFullscreen());
}

bool SdlWindowView::isFullscreen() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindowView::setFullscreen(bool fullscreen) {
    if (fullscreen == isFullscreen()) {
        return;
    }
    SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    syncFrameSize();
}

void SdlWindowView::present() {
    if (m_glContext != nullptr) {
        SDL_GL_SwapWindow(m_window);
    } else {
        SDL_RenderPresent(m_sdlRenderer);
    }
}

std::vector<unsigned char> SdlWindowView::readPixels(int& width, int& height) const {
    width = 0;
    height = 0;
    int w = 0;
    int h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) {
        return {};
    }
    if (m_glesRenderer) {
        std::vector<unsigned char> pixels = m_glesRenderer->readPixels();
        width = w;
        height = h;
        return pixels;
    }
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
    if (SDL_RenderReadPixels(m_sdlRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                             w * 4) != 0) {
        engine::logError("desktop: cannot read the frame: %s", SDL_GetError());
        return {};
    }
    width = w;
    height = h;
    return pixels;
}

} // namespace desktop
