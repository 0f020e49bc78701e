// The engine's view on an SDL2 window: a resizable window whose drawable size is the frame,
// letterboxed by the view's show-all fit, drawn by the GPU renderer in an OpenGL ES 2 context
// of the window, or by SDL's renderer (asked for, or when no such context can be made).
#pragma once

#include "engine/core/director/View.h"
#include "platform/desktop/render/RendererKind.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace engine {
class Renderer;
}
namespace gles {
struct GlesApi;
class GlesRenderer;
} // namespace gles

namespace desktop {

class SdlRenderer;

// Made by the view factory the desktop game installs, when the game's delegate asks for a
// window. Owns the window, its GL context or SDL renderer, and the engine's renderer over it;
// main thread only.
class SdlWindowView final : public engine::View {
public:
    // Autoreleased; null (logged) when SDL cannot make the window. SDL video must be
    // initialised. `vsync` asks for presentation synchronised to the display. `kind` Gles
    // falls back to SDL's renderer, logged, when the window cannot have a GLES 2 context.
    static SdlWindowView* create(const std::string& title, const engine::Rect& rect, float zoom,
                                 bool vsync, RendererKind kind = RendererKind::Gles);
    ~SdlWindowView() override;

    SDL_Window* window() const { return m_window; }
    engine::Renderer& renderer() const;
    // The renderer that draws the window (Gles, or Software after a fallback).
    RendererKind rendererKind() const { return m_kind; }
    // Presenting was asked to wait for the display and the driver agreed (it may still not
    // wait: the frame loop watches for that).
    bool hasVsync() const { return m_vsync; }
    // The refresh rate of the display the window is on, Hz; 0 when SDL does not know it.
    double refreshHz() const;

    // Follows the window's drawable size (after a resize or a fullscreen change).
    void syncFrameSize();
    // Window pixels per window coordinate (HiDPI): mouse positions are multiplied by it.
    float pixelRatioX() const;
    float pixelRatioY() const;
    void toggleFullscreen();
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    // Shows the frame just drawn.
    void present();
    // The frame just drawn, RGBA, before present(); empty on failure.
    std::vector<unsigned char> readPixels(int& width, int& height) const;

private:
    SdlWindowView() = default;
    // The window with a GLES 2 context and the GPU renderer; false (nothing kept) when SDL or
    // the driver refuses.
    bool openGles(const std::string& title, int w, int h, bool vsync);
    bool openSoftware(const std::string& title, int w, int h, bool vsync);
    void drawableSize(int& w, int& h) const;

    SDL_Window* m_window = nullptr;
    RendererKind m_kind = RendererKind::Software;
    // SDL's renderer (Software) or the window's GL context and the GPU renderer (Gles).
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    void* m_glContext = nullptr; // SDL_GLContext
    std::unique_ptr<gles::GlesApi> m_gl;
    std::unique_ptr<gles::GlesRenderer> m_glesRenderer;
    bool m_vsync = false;
};

} // namespace desktop
