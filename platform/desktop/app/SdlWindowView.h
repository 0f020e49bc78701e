// The engine's view on an SDL2 window: a resizable window whose drawable size is the frame,
// drawn through the art's SdlRenderer, letterboxed by the view's show-all fit.
#pragma once

#include "engine/core/director/View.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace desktop {

class SdlRenderer;

// Made by the view factory the desktop game installs, when the game's delegate asks for a
// window. Owns the window and both renderers; main thread only.
class SdlWindowView final : public engine::View {
public:
    // Autoreleased; null (logged) when SDL cannot make the window. SDL video must be
    // initialised. `vsync` asks for presentation synchronised to the display.
    static SdlWindowView* create(const std::string& title, const engine::Rect& rect, float zoom,
                                 bool vsync);
    ~SdlWindowView() override;

    SDL_Window* window() const { return m_window; }
    SdlRenderer& renderer() const { return *m_renderer; }
    bool hasVsync() const { return m_vsync; }
    // True when presenting waits for a display of at most 60 Hz (or of unknown rate), so the
    // vsync wait alone keeps frames at the game's 1/60 s interval.
    bool pacedByVsync() const;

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

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    bool m_vsync = false;
};

} // namespace desktop
