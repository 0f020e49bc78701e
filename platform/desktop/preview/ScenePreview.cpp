// Package set-up and off-screen rendering of scenes for previews and tests.
#include "platform/desktop/preview/ScenePreview.h"

#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/GameLoadingScene.h"
#include "engine/base/Log.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/View.h"
#include "engine/files/FileUtils.h"
#include "engine/text/FontRasterizer.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/SceneFileLoader.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "platform/desktop/render/FrameTarget.h"

#include <cmath>
#include <memory>

namespace desktop {

bool ScenePreview::installPackage(const std::string& packageRoot) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(packageRoot);
    files->addSearchPath("res");
    files->setSearchResolutionsOrder(
        {AppDelegate::kResourceFolders.begin(), AppDelegate::kResourceFolders.end()});
    engine::TextRasterizer::setInstance(std::make_unique<engine::FontRasterizer>());
    bool allLoaded = true;
    for (const char* sheet : GameLoadingScene::kSheets) {
        if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) {
            engine::log("ScenePreview: sheet %s did not load", sheet);
            allLoaded = false;
        }
    }
    return allLoaded;
}

engine::Scene* ScenePreview::sceneFromFile(const std::string& file, bool withBackground) {
    engine::Node* root = engine::SceneFileLoader::createNode(file);
    if (root == nullptr) {
        return nullptr;
    }
    engine::Scene* scene = engine::Scene::create();
    if (withBackground) {
        if (engine::Sprite* bg = engine::Sprite::create("bg.jpg")) {
            bg->setAnchorPoint({0, 0});
            bg->setPosition({0, 0});
            scene->addChild(bg);
        }
    }
    root->setContentSize({static_cast<float>(kWidth), static_cast<float>(kHeight)});
    engine::SceneFileLoader::doLayout(root);
    scene->addChild(root);
    return scene;
}

void ScenePreview::render(engine::Scene* scene, FrameTarget& target, float seconds) {
    engine::Director* director = engine::Director::getInstance();
    engine::View* view = engine::View::create("Fallbeat", {static_cast<float>(target.getWidth()),
                                                           static_cast<float>(target.getHeight())});
    view->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::SHOW_ALL);
    director->setView(view);
    target.prepare();
    director->setRenderer(&target.renderer());
    director->runWithScene(scene);
    const float dt = 1.0f / 60.0f;
    const int frames = std::max(1, static_cast<int>(std::lround(seconds / dt)) + 1);
    director->tick(0.0f);
    for (int i = 1; i < frames; ++i) {
        director->tick(dt);
    }
    director->setRenderer(nullptr);
}

} // namespace desktop
