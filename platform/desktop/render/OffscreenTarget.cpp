// Off-screen rendering into an SDL surface with the software renderer.
#include "platform/desktop/render/OffscreenTarget.h"

#include "engine/base/Log.h"
#include "platform/desktop/render/SdlRenderer.h"

#include <SDL.h>

#include <cstring>

namespace desktop {

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        engine::log("OffscreenTarget: bad size %dx%d", width, height);
        return nullptr;
    }
    std::unique_ptr<OffscreenTarget> target(new OffscreenTarget());
    target->m_width = width;
    target->m_height = height;
    target->m_surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (target->m_surface == nullptr) {
        engine::log("OffscreenTarget: cannot create a %dx%d surface: %s", width, height,
                    SDL_GetError());
        return nullptr;
    }
    target->m_sdlRenderer = SDL_CreateSoftwareRenderer(target->m_surface);
    if (target->m_sdlRenderer == nullptr) {
        engine::log("OffscreenTarget: cannot create the software renderer: %s", SDL_GetError());
        return nullptr;
    }
    target->m_renderer = std::make_unique<SdlRenderer>(target->m_sdlRenderer);
    return target;
}

OffscreenTarget::~OffscreenTarget() {
    m_renderer.reset(); // its textures before the SDL renderer they belong to
    if (m_sdlRenderer != nullptr) {
        SDL_DestroyRenderer(m_sdlRenderer);
    }
    if (m_surface != nullptr) {
        SDL_FreeSurface(m_surface);
    }
}

engine::Renderer& OffscreenTarget::renderer() {
    return *m_renderer;
}

std::vector<uint8_t> OffscreenTarget::readPixels() {
    std::vector<uint8_t> out(static_cast<size_t>(m_width) * m_height * 4);
    SDL_LockSurface(m_surface);
    for (int y = 0; y < m_height; ++y) {
        std::memcpy(out.data() + static_cast<size_t>(y) * m_width * 4,
                    static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch,
                    static_cast<size_t>(m_width) * 4);
    }
    SDL_UnlockSurface(m_surface);
    return out;
}

engine::Color4B OffscreenTarget::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return {0, 0, 0, 0};
    }
    SDL_LockSurface(m_surface);
    const auto* p = static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
    engine::Color4B c{p[0], p[1], p[2], p[3]};
    SDL_UnlockSurface(m_surface);
    return c;
}

} // namespace desktop
