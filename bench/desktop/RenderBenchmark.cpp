// The cost of a drawn frame in a busy play: built-in song 0 played by the autoplay bot, every
// frame ticked, drawn and finished (the GPU's work waited for, as a present would) by one
// renderer, off screen; the frame times' median and 99th percentile, and the process's memory.
//
//   bench_render --renderer gles|software|null [--seconds S] [--from S] [--window]
//
// S seconds of frames are measured (default 60) after the first --from seconds (default 5) of
// the song. With --window the frames go to a real 1280x720 window (the game's SdlWindowView,
// no vsync) and each is presented, as the game does: run it under a display (xvfb-run).
// bench/desktop/render.sh runs them all on two cores.
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/UserData.h"
#include "engine/base/Log.h"
#include "engine/core/director/Director.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/text/FontRasterizer.h"
#include "platform/desktop/app/SdlWindowView.h"
#include "platform/desktop/render/FrameTarget.h"
#include "platform/desktop/render/GlesOffscreenTarget.h"
#include "platform/gles/GlesRenderer.h"
#include "platform/gles/egl/EglContext.h"
#include "tests/support/game/GameFixture.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// kB of a /proc/self/status line ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(key) + 1);
        }
    }
    return -1;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

} // namespace

int main(int argc, char** argv) {
    std::string kind = "gles";
    double seconds = 60;
    double from = 5;
    bool inWindow = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            inWindow = true;
        }
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--renderer") == 0) {
            kind = argv[i + 1];
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--from") == 0) {
            from = std::atof(argv[i + 1]);
        }
    }
    if (kind != "gles" && kind != "software" && kind != "null") {
        std::fprintf(stderr, "usage: %s --renderer gles|software|null [--seconds S]\n", argv[0]);
        return 2;
    }
    engine::setLogSink([](engine::LogLevel, std::string_view) {});
    const long rssStart = statusKb("VmRSS:");

    testing_support::GameFixture::Options options;
    options.songSeconds = 400;
    testing_support::GameFixture fx(options);
    engine::TextRasterizer::setInstance(std::make_unique<engine::FontRasterizer>());
    std::unique_ptr<desktop::FrameTarget> target;
    engine::RefPtr<desktop::SdlWindowView> window;
    if (inWindow) {
        if (kind == "null" || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "--window needs a renderer and a display (%s)\n", SDL_GetError());
            return 1;
        }
        window = desktop::SdlWindowView::create("bench", {0, 0, 1280, 720}, 1.0f, false,
                                                kind == "gles" ? desktop::RendererKind::Gles
                                                               : desktop::RendererKind::Software);
        if (!window ||
            (kind == "gles") != (window->rendererKind() == desktop::RendererKind::Gles)) {
            std::fprintf(stderr, "no %s window here\n", kind.c_str());
            return 1;
        }
    } else if (kind != "null") {
        target = desktop::FrameTarget::create(1280, 720,
                                              kind == "gles" ? desktop::RendererKind::Gles
                                                             : desktop::RendererKind::Software);
        if (!target || (kind == "gles") != (target->kind() == desktop::RendererKind::Gles)) {
            std::fprintf(stderr, "no %s frame here\n", kind.c_str());
            return 1;
        }
        target->prepare();
    }
    auto* gles = dynamic_cast<desktop::GlesOffscreenTarget*>(target.get());
    UserData::getInstance()->isHaveSaveFile();
    songURL = "res/music/Battleground.mp3";
    gameMode = 0;
    builtinIndex = 0;
    AutoPlayer bot;
    fx.setAutoPlayer(&bot);
    fx.app().runScene(GameScene::create());
    fx.advance(from); // headless: the curtain, the first keys
    engine::Director* director = engine::Director::getInstance();
    if (target) {
        director->setRenderer(&target->renderer());
    } else if (window) {
        director->setRenderer(&window->renderer());
    }

    // FALLBEAT_BENCH_PNG=N:FILE keeps frame N as a PNG, to look at a slow one.
    int pngFrame = -1;
    std::string pngPath;
    if (const char* png = std::getenv("FALLBEAT_BENCH_PNG")) {
        const std::string spec = png;
        pngFrame = std::atoi(spec.c_str());
        pngPath = spec.substr(spec.find(':') + 1);
    }
    std::vector<double> ms;
    const int frames = static_cast<int>(seconds * 60);
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        fx.frames(1);
        if (window) {
            window->present();
        } else if (gles != nullptr) {
            gles->context().api().Finish(); // what a present waits for
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (pngFrame == i && target) {
            target->savePng(pngPath);
        }
    }
    director->setRenderer(nullptr);
    window.reset();
    if (std::getenv("FALLBEAT_BENCH_FRAMES") != nullptr) {
        // Every frame's time, to see where the slow ones fall in the song.
        for (size_t i = 0; i < ms.size(); ++i) {
            std::fprintf(stderr, "%zu %.3f\n", i, ms[i]);
        }
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf(
        "%s renderer %-8s LP_NUM_THREADS=%s frames %d: median %.2f ms, p99 %.2f ms, max %.2f "
        "ms\n",
        inWindow ? "window" : "off screen", kind.c_str(), threads != nullptr ? threads : "(unset)",
        frames, quantile(ms, 0.5), quantile(ms, 0.99), quantile(ms, 1.0));
    std::printf("memory: RSS at start %ld kB, now %ld kB, peak %ld kB", rssStart,
                statusKb("VmRSS:"), statusKb("VmHWM:"));
    if (gles != nullptr) {
        std::printf(", texture storage in the GL context %.1f MB in %zu textures (%s)",
                    gles->glesRenderer().getTextureBytes() / 1048576.0,
                    gles->glesRenderer().getTextureCount(), gles->context().renderer().c_str());
    }
    std::printf("\n");
    return 0;
}
