// The three renderers of the GPU tests and frame comparison.
#include "tests/platform/gles/GpuFrames.h"

#include "engine/core/director/Director.h"
#include "platform/desktop/render/PngWriter.h"
#include "platform/desktop/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gpu_test {

// Builds SDL's opengles2 reference target, draws the director's current frame into a chosen
// target, and measures or saves how two frames differ. Renderers::shared() makes the targets once,
// and capture() swaps a target's renderer into the director, redraws and hands back RGBA bytes.
// Those bytes feed compare() for numbers and keep() for PNG files. The GL contexts share one
// thread's current-context slot, so prepare() has to run before SDL's objects are drawn, read or
// destroyed.
std::unique_ptr<SdlGlesReference> SdlGlesReference::create(int width, int height,
                                                           std::string& why) {
    // No display: SDL's offscreen video driver makes its GL contexts through EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Made only once the video subsystem is up, so the destructor's SDL_QuitSubSystem pairs with a
    // successful init on each later early return.
    std::unique_ptr<SdlGlesReference> ref(new SdlGlesReference());
    ref->m_width = width;
    ref->m_height = height;
    ref->m_window = SDL_CreateWindow("reference", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    if (ref->m_window == nullptr) {
        why = std::string("SDL window: ") + SDL_GetError();
        return nullptr;
    }
    // The index must be found by name: passing -1 to SDL_CreateRenderer would let SDL pick another
    // driver, and the reference would no longer be opengles2.
    int index = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "opengles2") == 0) {
            index = i;
        }
    }
    if (index < 0) {
        why = "SDL has no opengles2 render driver";
        return nullptr;
    }
    ref->m_sdl = SDL_CreateRenderer(ref->m_window, index, SDL_RENDERER_ACCELERATED);
    if (ref->m_sdl == nullptr) {
        why = std::string("SDL opengles2 renderer: ") + SDL_GetError();
        return nullptr;
    }
    ref->m_frame = SDL_CreateTexture(ref->m_sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
    // The texture stays bound as the render target from here on, so later drawing and readPixels()
    // both work on it and not on the hidden window.
    if (ref->m_frame == nullptr || SDL_SetRenderTarget(ref->m_sdl, ref->m_frame) != 0) {
        why = std::string("SDL render target: ") + SDL_GetError();
        return nullptr;
    }
    // Creating the renderer left its GL context current; this handle is what prepare() binds again
    // later.
    ref->m_context = SDL_GL_GetCurrentContext();
    ref->m_renderer = std::make_unique<desktop::SdlRenderer>(ref->m_sdl);
    return ref;
}

SdlGlesReference::~SdlGlesReference() {
    prepare();
    // The wrapper goes first because it was built on m_sdl, then the texture before its renderer
    // and the renderer before its window.
    m_renderer.reset();
    if (m_frame != nullptr) {
        SDL_DestroyTexture(m_frame);
    }
    if (m_sdl != nullptr) {
        SDL_DestroyRenderer(m_sdl);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

engine::Renderer& SdlGlesReference::renderer() {
    return *m_renderer;
}

void SdlGlesReference::prepare() {
    // SDL keeps its own record of the current context and binds only when the record differs
    // (and reading pixels binds nothing): clear the record, then bind for real.
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_MakeCurrent(m_window, m_context);
}

std::vector<uint8_t> SdlGlesReference::readPixels() {
    prepare();
    std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * m_height * 4);
    if (SDL_RenderReadPixels(m_sdl, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), m_width * 4) !=
        0) {
        // An empty result marks a failed read, and compare() never reports an empty frame as
        // equal.
        return {};
    }
    return pixels;
}

std::string FrameDiff::describe() const {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%zu pixels differ (%zu by more than 8, %zu by more than 32), largest %d, "
                  "mean %.3f",
                  pixels, over8, over32, maxChannel, meanChannel);
    return text;
}

FrameDiff compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    FrameDiff d;
    if (a.size() != b.size() || a.empty()) {
        // The added 1 keeps the count above zero even when both frames are empty, so a failed
        // capture cannot pass as a match.
        d.pixels = std::max(a.size(), b.size()) / 4 + 1;
        d.maxChannel = 255;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int diff = std::abs(int(a[i + c]) - int(b[i + c]));
            worst = std::max(worst, diff);
            sum += diff;
        }
        // The thresholds nest: a pixel whose worst channel is off by 40 adds one to all three
        // counts.
        d.pixels += worst > 0;
        d.over8 += worst > 8;
        d.over32 += worst > 32;
        d.maxChannel = std::max(d.maxChannel, worst);
    }
    // Divides by bytes, not pixels, and alpha counts too: two pixels with a single channel off by
    // 40 give 40 / 8 = 5.
    d.meanChannel = sum / static_cast<double>(a.size());
    return d;
}

std::string keep(const std::string& name, int width, int height, const std::vector<uint8_t>& a,
                 const std::vector<uint8_t>& b) {
    std::error_code ec;
    const char* out = std::getenv("FALLBEAT_TEST_OUTPUT");
    const std::filesystem::path dir =
        out != nullptr ? std::filesystem::path(out)
                       : std::filesystem::temp_directory_path(ec) / "fallbeat-gpu-frames";
    std::filesystem::create_directories(dir, ec);
    // Replaces characters unfit for a file name: "demo:play 0.6 s" becomes "demo_play_0_6_s".
    std::string safe = name;
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return !std::isalnum(c); }, '_');
    std::vector<uint8_t> diff(a.size(), 0);
    // Checks both sizes, so where b is shorter the rest of the picture stays transparent.
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        }
        // Differences show in red, lifted so that the smallest is visible: 1 gives 68, 47 gives
        // 252, and 48 or more is capped at 255. Alpha is left out here, though compare() counts
        // it.
        diff[i] = static_cast<uint8_t>(worst == 0 ? 0 : std::min(255, 64 + worst * 4));
        diff[i + 3] = 255;
    }
    desktop::PngWriter::write((dir / (safe + "-a.png")).string(), width, height, a);
    desktop::PngWriter::write((dir / (safe + "-b.png")).string(), width, height, b);
    desktop::PngWriter::write((dir / (safe + "-diff.png")).string(), width, height, diff);
    return dir.string();
}

Renderers& Renderers::shared() {
    // Runs on the first call only; a failure is remembered in why and not tried again, and ready()
    // then stays false.
    static Renderers renderers = [] {
        Renderers r;
        std::string why;
        r.gles = desktop::GlesOffscreenTarget::create(1280, 720, &why);
        if (!r.gles) {
            r.why = "no surfaceless GLES context: " + why;
            return r;
        }
        r.reference = SdlGlesReference::create(1280, 720, why);
        if (!r.reference) {
            r.why = why;
            return r;
        }
        r.software = desktop::OffscreenTarget::create(1280, 720);
        if (!r.software) {
            r.why = "no software target";
        }
        return r;
    }();
    return renderers;
}

std::vector<uint8_t> Renderers::capture(desktop::FrameTarget& target) {
    // SDL must not draw into the EGL context and the other way round (see prepare()).
    if (reference) {
        reference->prepare();
    }
    target.prepare();
    engine::Director* director = engine::Director::getInstance();
    // Remembered so that the director gets its own renderer back after the one redraw.
    engine::Renderer* before = &director->getRenderer();
    director->setRenderer(&target.renderer());
    director->redraw();
    director->setRenderer(before);
    std::vector<uint8_t> pixels = target.readPixels();
    if (reference) {
        reference->prepare();
    }
    return pixels;
}

} // namespace gpu_test
