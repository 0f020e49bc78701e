// fallbeat-render SCENEFILE OUT.png [--time SECONDS] [--no-bg] [--root DIR]
// Renders a scene file of the package (a bare name found through the lookup, or a path), one of
// the demo previews or one of the game's scenes into a 1280x720 PNG without any display.
#include "engine/base/Log.h"
#include "engine/core/director/Shutdown.h"
#include "platform/desktop/host/DataPaths.h"
#include "platform/desktop/render/OffscreenTarget.h"
#include "tools/render/game/GameScenes.h"
#include "tools/render/lib/DemoScenes.h"
#include "tools/render/lib/ScenePreview.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage() {
    std::fprintf(
        stderr, "usage: fallbeat-render SCENEFILE OUT.png [--time SECONDS] [--no-bg] [--root DIR]\n"
                "  SCENEFILE  a scene file name (\"GameMainLayer.csb\"), a path, or a preview:\n"
                "             demo:play, demo:effects, demo:songs (the pictures in action),\n"
                "             or a scene of the game: scene:StartScene, scene:GameMainScene,\n"
                "             scene:GameScene, scene:GameWinScoreScene, scene:GameOverScoreScene\n"
                "  --time     seconds of frames to run before the capture (default 0)\n"
                "  --no-bg    leave out the \"bg.jpg\" background\n"
                "  --root     the package root holding res/ (default: the source tree)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using fallbeat_render::ScenePreview;
    std::string sceneFile;
    std::string out;
    std::string root = desktop::DataPaths::defaultPackageRoot();
    float seconds = 0.0f;
    bool background = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--time" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtof(argv[++i], &end);
            if (end == nullptr || *end != '\0' || seconds < 0) {
                return usage();
            }
        } else if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--no-bg") {
            background = false;
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else if (sceneFile.empty()) {
            sceneFile = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            return usage();
        }
    }
    if (sceneFile.empty() || out.empty()) {
        return usage();
    }
    auto target = desktop::OffscreenTarget::create(ScenePreview::kWidth, ScenePreview::kHeight);
    if (!target) {
        return 1;
    }
    if (!ScenePreview::installPackage(root)) {
        std::fprintf(stderr, "fallbeat-render: some sprite sheets are missing under %s/res\n",
                     root.c_str());
    }
    engine::Scene* scene = nullptr;
    if (sceneFile.rfind("demo:", 0) == 0) {
        scene = fallbeat_render::DemoScenes::create(sceneFile);
    } else if (sceneFile.rfind("scene:", 0) == 0) {
        scene = fallbeat_render::GameScenes::create(sceneFile);
    } else {
        scene = ScenePreview::sceneFromFile(sceneFile, background);
    }
    if (scene == nullptr) {
        std::fprintf(stderr, "fallbeat-render: cannot load %s\n", sceneFile.c_str());
        return 1;
    }
    ScenePreview::render(scene, *target, seconds);
    const bool saved = target->savePng(out);
    engine::shutdown();
    if (!saved) {
        std::fprintf(stderr, "fallbeat-render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
