// Frames of the three renderers side by side, for the GPU tests: the GLES renderer in a
// surfaceless EGL context, SDL's own "opengles2" render driver drawing the same calls through
// SdlRenderer (the exact reference), and SDL's software renderer (the near one). None needs a
// display: SDL runs on its offscreen video driver, everything on Mesa's llvmpipe.
#pragma once

#include "engine/core/nodes/Scene.h"
#include "platform/desktop/render/FrameTarget.h"
#include "platform/desktop/render/GlesOffscreenTarget.h"
#include "platform/desktop/render/OffscreenTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {
class SdlRenderer;
}

namespace gpu_test {

// SdlRenderer over SDL's opengles2 driver, drawing into a render target texture.
class SdlGlesReference final : public desktop::FrameTarget {
public:
    // Null, with the reason, when SDL has no offscreen video or no opengles2 driver here.
    static std::unique_ptr<SdlGlesReference> create(int width, int height, std::string& why);
    ~SdlGlesReference() override;

    desktop::RendererKind kind() const override { return desktop::RendererKind::Software; }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    engine::Renderer& renderer() override;
    // Makes SDL's context current again (another one was made current behind SDL's back).
    void prepare() override;
    std::vector<uint8_t> readPixels() override;

private:
    SdlGlesReference() = default;
    int m_width = 0;
    int m_height = 0;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    SDL_Texture* m_frame = nullptr;
    void* m_context = nullptr; // SDL_GLContext of the SDL renderer
    std::unique_ptr<desktop::SdlRenderer> m_renderer;
};

// How two frames differ.
struct FrameDiff {
    std::size_t pixels = 0;   // pixels whose largest channel difference is more than 0
    std::size_t over8 = 0;    // ... more than 8
    std::size_t over32 = 0;   // ... more than 32
    int maxChannel = 0;       // the largest channel difference
    double meanChannel = 0.0; // mean absolute difference over every channel of every pixel
    std::string describe() const;
};
FrameDiff compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Writes a, b and a picture of where they differ next to each other as NAME-*.png in the
// folder of $FALLBEAT_TEST_OUTPUT (default: the system's temporary folder); returns the
// folder.
std::string keep(const std::string& name, int width, int height, const std::vector<uint8_t>& a,
                 const std::vector<uint8_t>& b);

// The three renderers, made once per test program.
struct Renderers {
    std::unique_ptr<desktop::GlesOffscreenTarget> gles;
    std::unique_ptr<SdlGlesReference> reference;
    std::unique_ptr<desktop::OffscreenTarget> software;
    std::string why; // why one is missing

    static Renderers& shared();
    bool ready() const { return gles && reference && software; }
    // Draws the running scene's current frame again (Director::redraw) into `target`. SDL's context
    // is current again afterwards, so SDL never deletes its textures in the EGL context.
    std::vector<uint8_t> capture(desktop::FrameTarget& target);
};

} // namespace gpu_test
