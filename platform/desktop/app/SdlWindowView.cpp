// SDL2 window view.
#include "platform/desktop/app/SdlWindowView.h"

#include "engine/base/Log.h"
#include "platform/desktop/render/SdlRenderer.h"

#include <SDL.h>

namespace desktop {

SdlWindowView* SdlWindowView::create(const std::string& title, const engine::Rect& rect, float zoom,
                                     bool vsync) {
    const int w = int(rect.size.width * zoom);
    const int h = int(rect.size.height * zoom);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        engine::logError("desktop: cannot open the window: %s", SDL_GetError());
        return nullptr;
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
        return nullptr;
    }
    auto* view = new SdlWindowView();
    view->m_window = window;
    view->m_sdlRenderer = renderer;
    view->m_renderer = std::make_unique<SdlRenderer>(renderer);
    SDL_RendererInfo info{};
    view->m_vsync =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    int pw = w;
    int ph = h;
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    view->init(title, {float(pw), float(ph)});
    view->autorelease();
    return view;
}

SdlWindowView::~SdlWindowView() {
    m_renderer.reset();
    if (m_sdlRenderer != nullptr) {
        SDL_DestroyRenderer(m_sdlRenderer);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
}

void SdlWindowView::syncFrameSize() {
    int pw = 0;
    int ph = 0;
    if (SDL_GetRendererOutputSize(m_sdlRenderer, &pw, &ph) == 0 && pw > 0 && ph > 0 &&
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

bool SdlWindowView::pacedByVsync() const {
    if (!m_vsync) {
        return false;
    }
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return true;
    }
    return mode.refresh_rate <= 61;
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
    SDL_RenderPresent(m_sdlRenderer);
}

std::vector<unsigned char> SdlWindowView::readPixels(int& width, int& height) const {
    width = 0;
    height = 0;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(m_sdlRenderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return {};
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
