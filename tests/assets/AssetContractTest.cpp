// The package contract: every scene file loads, every node the game looks up is there with the
// kind and parent it expects, every sprite frame the game names is in one of the sixteen
// sheets, every armature has its "play" animation, and every file the game opens resolves.
#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/GameLoadingScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/armature/ArmatureData.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/labels/BMFontConfiguration.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/SceneFileLoader.h"
#include "engine/ui/textures/Image.h"
#include "engine/ui/textures/SpriteFrame.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ImageView.h"
#include "engine/ui/widgets/Layout.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextBMFont.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const auto& kSubFolders = AppDelegate::kResourceFolders;
constexpr const auto& kSheets = GameLoadingScene::kSheets;

std::string packageRoot() {
    const char* dir = std::getenv("FALLBEAT_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

// What kind of node the game expects at a path.
enum class Kind { Any, Sprite, Image, Button, LoadingBar, BMFont, Text, Layout, ListView };

bool hasKind(engine::Node* node, Kind kind) {
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Sprite:
        return dynamic_cast<engine::Sprite*>(node) != nullptr;
    case Kind::Image:
        return dynamic_cast<engine::Sprite*>(node) != nullptr ||
               dynamic_cast<engine::ImageView*>(node) != nullptr;
    case Kind::Button:
        return dynamic_cast<engine::Button*>(node) != nullptr;
    case Kind::LoadingBar:
        return dynamic_cast<engine::LoadingBar*>(node) != nullptr;
    case Kind::BMFont:
        return dynamic_cast<engine::TextBMFont*>(node) != nullptr;
    case Kind::Text:
        return dynamic_cast<engine::Text*>(node) != nullptr;
    case Kind::Layout:
        return dynamic_cast<engine::Layout*>(node) != nullptr;
    case Kind::ListView:
        return dynamic_cast<engine::ListView*>(node) != nullptr;
    }
    return false;
}

const char* kindName(Kind kind) {
    static const char* const names[] = {"node",       "sprite",           "image",
                                        "button",     "progress bar",     "bitmap-font label",
                                        "text label", "layout container", "list view"};
    return names[static_cast<int>(kind)];
}

struct Expected {
    std::vector<std::string> path; // names from the root, each a direct child of the one before
    Kind kind;
};

std::vector<Expected> numbered(const std::vector<std::string>& parents, const char* format,
                               int count, Kind kind) {
    std::vector<Expected> out;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, format, i);
        auto path = parents;
        path.emplace_back(name);
        out.push_back({path, kind});
    }
    return out;
}

void append(std::vector<Expected>& to, const std::vector<Expected>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The life row, gold box and three menu buttons shared by the song list and both results.
std::vector<Expected> menuNodes() {
    std::vector<Expected> e = {
        {{"leveline_bg"}, Kind::Any},
        {{"leveline_bg", "buylife"}, Kind::Button},
        {{"leveline_bg", "level"}, Kind::BMFont},
        {{"buybg_diamond"}, Kind::Any},
        {{"buybg_diamond", "diamondnum"}, Kind::BMFont},
        {{"Button_back"}, Kind::Button},
        {{"Button_back", "m_backon"}, Kind::Any},
        {{"Button_exit"}, Kind::Button},
        {{"Button_exit", "exiton"}, Kind::Any},
        {{"Button_list"}, Kind::Button},
        {{"Button_list", "m_backon"}, Kind::Any},
    };
    append(e, numbered({"leveline_bg"}, "lifeblack_%d", 5, Kind::Image));
    for (int i = 0; i < 5; ++i) {
        const std::string slot = "lifeblack_" + std::to_string(i);
        append(e, {{{"leveline_bg", slot, "lifegray_" + std::to_string(i)}, Kind::Image}});
    }
    return e;
}

std::vector<Expected> resultsNodes(bool over) {
    std::vector<Expected> e = menuNodes();
    for (const char* label : {"score", "highscore", "misskey", "storm"}) {
        e.push_back({{label}, Kind::BMFont});
    }
    if (over) {
        for (const char* label : {"nicenum", "perfectnum", "greatnum"}) {
            e.push_back({{label}, Kind::BMFont});
        }
    }
    return e;
}

struct SceneContract {
    std::string file;
    std::vector<Expected> nodes;
};

std::vector<SceneContract> contracts() {
    std::vector<Expected> main = menuNodes();
    append(main, {
                     {{"lifeline_bg"}, Kind::Any},
                     {{"lifeline_bg", "timeminute"}, Kind::BMFont},
                     {{"lifeline_bg", "timesecond"}, Kind::BMFont},
                     {{"songListView"}, Kind::ListView},
                     {{"songListView", "Panel"}, Kind::Layout},
                     {{"songListView", "Panel", "Button"}, Kind::Button},
                     {{"songListView", "Panel", "Button", "num"}, Kind::Text},
                     {{"songListView", "Panel", "Button", "song"}, Kind::Text},
                     {{"main_kuang_you"}, Kind::Any},
                     {{"main_kuang_you", "Button_up"}, Kind::Button},
                     {{"main_kuang_zuo"}, Kind::Any},
                     {{"main_kuang_zuo", "Button_down"}, Kind::Button},
                 });
    append(main, numbered({"lifeline_bg"}, "triangle_%d", 6, Kind::Image));

    std::vector<Expected> play = {
        {{"keyboradbg"}, Kind::Any},
        {{"hp_bg", "lifeprobg", "lifeprogress"}, Kind::LoadingBar},
        {{"hp_bg", "levelnum"}, Kind::BMFont},
        {{"energy_Bg", "energy_process"}, Kind::LoadingBar},
        {{"musicPressbg", "musicprogress"}, Kind::LoadingBar},
        {{"scorebg", "score"}, Kind::BMFont},
        {{"scorebg", "pausebt"}, Kind::Button},
        {{"oraright_1"}, Kind::Any},
        {{"oraright_2"}, Kind::Any},
        {{"blueright_1"}, Kind::Any},
        {{"blueright_2"}, Kind::Any},
    };
    for (int n = 1; n <= 4; ++n) {
        play.push_back({{"key_" + std::to_string(n) + "_black"}, Kind::Any});
        play.push_back({{"keyboradbg", "key_gray_" + std::to_string(n)}, Kind::Sprite});
    }

    return {
        {"StartScene.csb", {{{"Button_app"}, Kind::Button}, {{"Button_local"}, Kind::Button}}},
        {"GameMainLayer.csb", main},
        {"Game4KeyLayer.csb", play},
        {"GamePauseLayer.csb",
         {{{"pausebg"}, Kind::Any},
          {{"pausebg", "btnresume"}, Kind::Button},
          {{"pausebg", "btnrestart"}, Kind::Button},
          {{"pausebg", "btnquit"}, Kind::Button}}},
        {"GameOverLayer.csb", {{{"gameover"}, Kind::Sprite}}},
        {"GameWinLayer.csb", {{{"winbg_1"}, Kind::Any}, {{"winbg_1", "win_5"}, Kind::Any}}},
        {"ChangeLayer.csb", {{{"up_1"}, Kind::Any}, {{"down_1"}, Kind::Any}}},
        {"BuyLifeLayer.csb",
         {{{"s_life_bg_1"}, Kind::Any},
          {{"s_life_bg_1", "add"}, Kind::Button},
          {{"s_life_bg_1", "decrease"}, Kind::Button},
          {{"s_life_bg_1", "back"}, Kind::Button},
          {{"s_life_bg_1", "Button_buy"}, Kind::Button},
          {{"s_life_bg_1", "price"}, Kind::BMFont},
          {{"s_life_bg_1", "num"}, Kind::BMFont},
          {{"s_life_bg_1", "Button_buy", "totalprice"}, Kind::BMFont}}},
        {"GameWinScoreLayer.csb", resultsNodes(false)},
        {"GameOverScoreLayer.csb", resultsNodes(true)},
    };
}

std::string joined(const std::vector<std::string>& path) {
    std::string s;
    for (const auto& p : path) {
        s += (s.empty() ? "" : " / ") + p;
    }
    return s;
}

void forEachNode(engine::Node* node, const std::function<void(engine::Node*)>& fn) {
    fn(node);
    for (engine::Node* child : node->getChildren()) {
        forEachNode(child, fn);
    }
}

class AssetContract : public ::testing::Test {
protected:
    void SetUp() override {
        engine::shutdown();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(packageRoot());
        files->addSearchPath("res");
        files->setSearchResolutionsOrder({std::begin(kSubFolders), std::end(kSubFolders)});
        for (const char* sheet : kSheets) {
            sheetsLoaded &= engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
    }
    void TearDown() override { engine::shutdown(); }

    bool sheetsLoaded = true;
};

TEST_F(AssetContract, EverySceneFileLoadsWithTheNodesTheGameLooksUp) {
    ASSERT_TRUE(sheetsLoaded);
    for (const SceneContract& contract : contracts()) {
        SCOPED_TRACE(contract.file);
        testing_support::LogCapture log;
        engine::RefPtr<engine::Node> root(engine::SceneFileLoader::createNode(contract.file));
        ASSERT_NE(root.get(), nullptr);
        root->setContentSize({1280, 720});
        engine::SceneFileLoader::doLayout(root.get());
        for (const Expected& e : contract.nodes) {
            engine::Node* node = root.get();
            for (const std::string& name : e.path) {
                node = node == nullptr ? nullptr : node->getChildByName(name);
            }
            ASSERT_NE(node, nullptr) << joined(e.path) << " is missing";
            EXPECT_TRUE(hasKind(node, e.kind))
                << joined(e.path) << " must be a " << kindName(e.kind);
        }
        // No image reference, font or field of the file may be broken.
        EXPECT_EQ(log.lines().size(), 0u)
            << (log.lines().empty() ? std::string() : log.lines().front().text);
    }
}

TEST_F(AssetContract, EveryImageOfEverySceneFileIsDrawable) {
    ASSERT_TRUE(sheetsLoaded);
    for (const SceneContract& contract : contracts()) {
        SCOPED_TRACE(contract.file);
        engine::RefPtr<engine::Node> root(engine::SceneFileLoader::createNode(contract.file));
        ASSERT_NE(root.get(), nullptr);
        forEachNode(root.get(), [&](engine::Node* node) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
                EXPECT_NE(sprite->getTexture(), nullptr) << node->getName() << " has no image";
            }
            if (auto* label = dynamic_cast<engine::TextBMFont*>(node)) {
                EXPECT_GT(label->getContentSize().width, 0) << node->getName();
            }
        });
    }
}

TEST_F(AssetContract, HitKeysMarkTheJudgementBandAndLaneButtonsSitOnTheStrip) {
    engine::RefPtr<engine::Node> root(engine::SceneFileLoader::createNode("Game4KeyLayer.csb"));
    ASSERT_NE(root.get(), nullptr);
    root->setContentSize({1280, 720});
    engine::SceneFileLoader::doLayout(root.get());
    float lastX = -1;
    for (int n = 1; n <= 4; ++n) {
        engine::Node* key = root->getChildByName("key_" + std::to_string(n) + "_black");
        ASSERT_NE(key, nullptr);
        const engine::Rect box = key->getBoundingBox();
        EXPECT_FLOAT_EQ(box.getMinY(), 80.0f) << n; // docs/timing.md: the band is y 80 to 140
        EXPECT_FLOAT_EQ(box.getMaxY(), 140.0f) << n;
        EXPECT_GT(box.getMidX(), lastX) << "hit keys go left to right";
        lastX = box.getMidX();
        // Lane touch boxes (x 0-350, 350-650, 640-900, 900-1280) hold their hit key's centre.
        const float lo[] = {0, 350, 640, 900};
        const float hi[] = {350, 650, 900, 1280};
        EXPECT_GE(box.getMidX(), lo[n - 1]);
        EXPECT_LE(box.getMidX(), hi[n - 1]);
    }
    engine::Node* strip = root->getChildByName("keyboradbg");
    ASSERT_NE(strip, nullptr);
    for (int n = 1; n <= 4; ++n) {
        engine::Node* pad = strip->getChildByName("key_gray_" + std::to_string(n));
        ASSERT_NE(pad, nullptr);
        const engine::Vec2 centre = strip->convertToWorldSpace(pad->getPosition());
        EXPECT_LT(centre.y, 200.0f) << "lane button " << n << " must lie in the touch boxes";
    }
}

TEST_F(AssetContract, EveryFrameTheGameNamesIsInTheSheets) {
    ASSERT_TRUE(sheetsLoaded);
    std::vector<std::string> names = {"lenth.png", "heard.png", "nice.png", "great.png",
                                      "miss.png",  "d.png",     "c.png",    "b.png",
                                      "a.png",     "s.png",     "s_bg.png", "paysucess.png"};
    for (int n = 1; n <= 4; ++n) {
        for (const char* f : {"key_%d.png", "key_right_%d.png", "key_gray_%d.png"}) {
            char name[32];
            std::snprintf(name, sizeof name, f, n);
            names.emplace_back(name);
        }
    }
    for (const std::string& name : names) {
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_NE(frame->getTexture(), nullptr) << name;
    }
    // The key frames are 60 points high: that height sizes the nice and great windows.
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "key_" + std::to_string(n) + ".png";
        EXPECT_FLOAT_EQ(engine::SpriteFrameCache::getInstance()
                            ->getSpriteFrameByName(name)
                            ->getOriginalSize()
                            .height,
                        60.0f)
            << name;
    }
    // Pressed and released lane buttons swap in place: same size.
    for (int n = 1; n <= 4; ++n) {
        auto* cache = engine::SpriteFrameCache::getInstance();
        EXPECT_EQ(cache->getSpriteFrameByName("key_gray_" + std::to_string(n) + ".png")
                      ->getOriginalSize(),
                  cache->getSpriteFrameByName("key_right_" + std::to_string(n) + ".png")
                      ->getOriginalSize());
    }
}

TEST_F(AssetContract, EveryArmatureHasItsPlayAnimationAndDrawableDisplays) {
    ASSERT_TRUE(sheetsLoaded);
    const struct {
        const char* file;
        const char* armature;
    } files[] = {{"effect/perfect/perfect.ExportJson", "perfect"},
                 {"effect/click/click.ExportJson", "click"},
                 {"effect/green_glow/green_glow.ExportJson", "green_glow"},
                 {"effect/electricize/electricize.ExportJson", "electricize"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        ASSERT_TRUE(engine::ArmatureDataManager::getInstance()->addArmatureFileInfo(f.file));
        auto data = engine::ArmatureDataManager::getInstance()->getArmatureData(f.armature);
        ASSERT_NE(data, nullptr);
        const engine::AnimationData* play = data->animation("play");
        ASSERT_NE(play, nullptr);
        EXPECT_GT(play->durationSeconds(), 0.05f);
        EXPECT_LE(play->durationSeconds(), 1.0f);
        bool moves = false;
        for (const auto& track : play->tracks) {
            moves |= track.size() >= 2;
        }
        EXPECT_TRUE(moves) << "the animation must move something";
        for (const engine::BoneData& bone : data->bones) {
            for (const std::string& display : bone.displays) {
                EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(display),
                          nullptr)
                    << bone.name << " shows " << display;
            }
        }
    }
}

TEST_F(AssetContract, EveryFileTheGameOpensResolvesThroughTheLookup) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> names = {"bg.jpg",
                                      "digit/perfectdigit.png",
                                      "digit/nicedigit.png",
                                      "digit/greatdigit.png",
                                      "effect/perfect/perfect.ExportJson",
                                      "effect/click/click.ExportJson",
                                      "effect/green_glow/green_glow.ExportJson",
                                      "effect/electricize/electricize.ExportJson"};
    for (const auto& contract : contracts()) {
        names.push_back(contract.file);
    }
    names.insert(names.end(), std::begin(kSheets), std::end(kSheets));
    // Sounds come from the synthesiser: each one in the package must be found by the name the
    // game opens it with.
    const std::filesystem::path sounds = std::filesystem::path(packageRoot()) / "res" / "sounds";
    for (const char* sound : {"buttonEff.mp3", "showPlayer.mp3", "Opening_Night.mp3"}) {
        if (std::filesystem::exists(sounds / sound)) {
            names.emplace_back(
                std::string(sound) == "Opening_Night.mp3" ? "sounds/Opening_Night.mp3" : sound);
        }
    }
    for (const std::string& name : names) {
        EXPECT_FALSE(files->fullPathForFilename(name).empty()) << name;
    }
    // The three character maps: cells of 61 x 56 for "./0123456789" in one row.
    for (const char* map :
         {"digit/perfectdigit.png", "digit/nicedigit.png", "digit/greatdigit.png"}) {
        engine::Texture2D* t = engine::TextureCache::getInstance()->addImage(map);
        ASSERT_NE(t, nullptr) << map;
        EXPECT_EQ(t->getWidth(), 12 * 61) << map;
        EXPECT_EQ(t->getHeight(), 56) << map;
    }
    engine::Texture2D* bg = engine::TextureCache::getInstance()->addImage("bg.jpg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getWidth(), 1280);
    EXPECT_EQ(bg->getHeight(), 720);
}

} // namespace
