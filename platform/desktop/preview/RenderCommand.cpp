// The render command's arguments and run.
#include "platform/desktop/preview/RenderCommand.h"

#include "engine/core/director/Shutdown.h"
#include "platform/desktop/host/DataPaths.h"
#include "platform/desktop/preview/DemoScenes.h"
#include "platform/desktop/preview/GameScenes.h"
#include "platform/desktop/preview/ScenePreview.h"
#include "platform/desktop/render/FrameTarget.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace desktop {

void RenderCommand::addArguments(CLI::App& app, Options& options) {
    app.add_option("SCENEFILE", options.sceneFile,
                   "a scene file name (\"GameMainLayer.csb\"), a path, or a preview: demo:play, "
                   "demo:effects, demo:songs (the pictures in action), or a scene of the game: "
                   "scene:StartScene, scene:GameMainScene, scene:GameScene, "
                   "scene:GameWinScoreScene, scene:GameOverScoreScene")
        ->required();
    app.add_option("OUT", options.out, "the PNG to write")->required();
    app.add_option("--time", options.seconds,
                   "seconds of frames to run before the capture (default 0)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("!--no-bg", options.background, "leave out the \"bg.jpg\" background");
}

int RenderCommand::run(const Options& options, const std::string& name) {
    const std::string root = DataPaths::packageRoot(options.packageRoot);
    auto target =
        FrameTarget::create(ScenePreview::kWidth, ScenePreview::kHeight, options.renderer);
    if (!target) {
        return 1;
    }
    if (!ScenePreview::installPackage(root)) {
        std::fprintf(stderr, "%s: some sprite sheets are missing under %s/res\n", name.c_str(),
                     root.c_str());
    }
    const std::string& sceneFile = options.sceneFile;
    engine::Scene* scene = nullptr;
    if (sceneFile.rfind("demo:", 0) == 0) {
        scene = DemoScenes::create(sceneFile);
    } else if (sceneFile.rfind("scene:", 0) == 0) {
        scene = GameScenes::create(sceneFile);
    } else {
        scene = ScenePreview::sceneFromFile(sceneFile, options.background);
    }
    if (scene == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s\n", name.c_str(), sceneFile.c_str());
        return 1;
    }
    ScenePreview::render(scene, *target, options.seconds);
    const bool saved = target->savePng(options.out);
    engine::shutdown();
    if (!saved) {
        std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), options.out.c_str());
        return 1;
    }
    return 0;
}

} // namespace desktop
