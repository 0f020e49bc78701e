// A memory surface with SDL's software renderer and an SdlRenderer over it: renders frames
// without any display or video driver, for previews, screenshots and tests.
#pragma once

#include "engine/core/math/Math.h"
#include "platform/desktop/render/FrameTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Renderer;

namespace desktop {

class SdlRenderer;

class OffscreenTarget final : public FrameTarget {
public:
    // Null (and a log line) when the surface or the software renderer cannot be made.
    static std::unique_ptr<OffscreenTarget> create(int width, int height);
    ~OffscreenTarget() override;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    RendererKind kind() const override { return RendererKind::Software; }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    // The renderer to install in the Director (owned by this target).
    SdlRenderer& getRenderer() { return *m_renderer; }
    engine::Renderer& renderer() override;

    // The surface's pixels as RGBA8, rows top to bottom.
    std::vector<uint8_t> readPixels() override;
    // One pixel (x right, y down from the top left); transparent black outside.
    engine::Color4B pixelAt(int x, int y) const;

private:
    OffscreenTarget() = default;

    int m_width = 0;
    int m_height = 0;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
};

} // namespace desktop
