// Demo scenes of the play field's moving pictures, built with the game's own numbers.
#include "platform/desktop/preview/DemoScenes.h"

#include "engine/ui/armature/Armature.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "platform/desktop/preview/ScenePreview.h"

#include <cmath>

namespace desktop {

namespace {

// The play field's lanes (start above the top edge, end below the bottom edge).
const engine::Vec2 kLaneStart[4] = {
    {571.58f, 775.82f}, {610.92f, 775.82f}, {660.52f, 775.82f}, {704.64f, 775.82f}};
const engine::Vec2 kLaneEnd[4] = {
    {129.31f, -36.36f}, {475.72f, -36.36f}, {804.42f, -36.36f}, {1146.88f, -36.36f}};

engine::Vec2 along(int lane, float f) {
    return kLaneStart[lane] + (kLaneEnd[lane] - kLaneStart[lane]) * f;
}

// A key of `lane` (0..3) at fraction `f` of its fall, scaled as the fall scales it.
engine::Sprite* key(int lane, float f) {
    engine::Sprite* k =
        engine::Sprite::createWithSpriteFrameName("key_" + std::to_string(lane + 1) + ".png");
    if (k != nullptr) {
        k->setPosition(along(lane, f));
        k->setScale(1.2f * f);
    }
    return k;
}

engine::Armature* effect(const std::string& name) {
    const std::string file = "effect/" + name + "/" + name + ".ExportJson";
    if (!engine::ArmatureDataManager::getInstance()->addArmatureFileInfo(file)) {
        return nullptr;
    }
    engine::Armature* a = engine::Armature::create(name);
    if (a != nullptr) {
        a->getAnimation()->play("play");
    }
    return a;
}

engine::Node* streak(const std::string& map, const std::string& text) {
    return engine::TextAtlas::create(text, map, 61, 56, ".");
}

engine::Scene* playDemo() {
    engine::Scene* scene = ScenePreview::sceneFromFile("Game4KeyLayer.csb");
    if (scene == nullptr) {
        return nullptr;
    }
    // Lane 1 pressed (looked up before anything else is added over the scene file).
    if (engine::Node* strip = scene->getChildren().back()->getChildByName("keyboradbg")) {
        if (auto* pad = dynamic_cast<engine::Sprite*>(strip->getChildByName("key_gray_1"))) {
            pad->setSpriteFrame("key_right_1.png");
        }
    }
    const float bandF = (775.82f - 110.0f) / (775.82f + 36.36f);
    for (auto [lane, f] : {std::pair{0, 0.25f},
                           {0, 0.62f},
                           {1, bandF},
                           {1, 0.4f},
                           {3, 0.5f},
                           {3, 0.12f},
                           {2, 0.08f}}) {
        if (engine::Sprite* k = key(lane, f)) {
            scene->addChild(k);
        }
    }
    // A hold key in lane 3: body along the lane with its cap, head at its lower end.
    const int lane = 2;
    const float f = 0.45f;
    const float dx = kLaneStart[lane].x - kLaneEnd[lane].x;
    const float dy = kLaneStart[lane].y - 60 - kLaneEnd[lane].y;
    if (engine::Scale9Sprite* body = engine::Scale9Sprite::createWithSpriteFrameName("lenth.png")) {
        body->setContentSize({20, 300});
        body->setAnchorPoint({0.5f, 0.0f});
        body->setRotation(std::atan2(dx, dy) * 57.29578f);
        body->setPosition(along(lane, f));
        body->setScale(1.2f * f);
        if (engine::Sprite* cap = engine::Sprite::createWithSpriteFrameName("heard.png")) {
            cap->setPosition({10, 300});
            body->addChild(cap);
        }
        scene->addChild(body);
        scene->addChild(key(lane, f));
    }
    // Lane 4 holding with its glow, a touch without judgement, a perfect with its streak.
    if (engine::Armature* glow = effect("green_glow")) {
        glow->setPosition({1067, 110});
        scene->addChild(glow, 100);
    }
    if (engine::Armature* click = effect("click")) {
        click->setPosition({200, 60});
        scene->addChild(click, 100);
    }
    if (engine::Armature* perfect = effect("perfect")) {
        perfect->setPosition({640, 490});
        if (engine::Node* digits = streak("digit/perfectdigit.png", "12")) {
            digits->setPosition({0, -70});
            perfect->addChild(digits);
        }
        scene->addChild(perfect, 100);
    }
    return scene;
}

engine::Scene* effectsDemo() {
    engine::Scene* scene = engine::Scene::create();
    if (engine::Sprite* bg = engine::Sprite::create("bg.jpg")) {
        bg->setAnchorPoint({0, 0});
        scene->addChild(bg);
    }
    const char* effects[] = {"perfect", "click", "green_glow", "electricize"};
    for (int i = 0; i < 4; ++i) {
        if (engine::Armature* a = effect(effects[i])) {
            a->setPosition({160.0f + i * 320.0f, 560});
            scene->addChild(a);
        }
    }
    const char* pictures[] = {"nice.png", "great.png", "miss.png"};
    const char* maps[] = {"digit/nicedigit.png", "digit/greatdigit.png", nullptr};
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* p = engine::Sprite::createWithSpriteFrameName(pictures[i]);
        if (p == nullptr) {
            continue;
        }
        p->setPosition({220.0f + i * 420.0f, 330});
        if (maps[i] != nullptr) {
            if (engine::Node* digits = streak(maps[i], i == 0 ? "7" : "./0123456789")) {
                digits->setPosition({p->getContentSize().width / 2, -50});
                p->addChild(digits);
            }
        }
        scene->addChild(p);
    }
    const char* letters[] = {"d.png", "c.png", "b.png", "a.png", "s.png", "s.png", "s.png"};
    for (int i = 0; i < 7; ++i) {
        if (engine::Sprite* l = engine::Sprite::createWithSpriteFrameName(letters[i])) {
            l->setPosition({200.0f + i * 130.0f, 110});
            scene->addChild(l);
        }
    }
    return scene;
}

// The song list filled the way the song-list screen fills it: the first item is the template,
// copies are appended, each row numbered "N." with its title.
engine::Scene* songsDemo() {
    engine::Scene* scene = ScenePreview::sceneFromFile("GameMainLayer.csb");
    if (scene == nullptr) {
        return nullptr;
    }
    auto* list = dynamic_cast<engine::ListView*>(
        scene->getChildren().back()->getChildByName("songListView"));
    if (list == nullptr) {
        return scene;
    }
    const char* titles[] = {"Battleground",  "Fire Breather",   "Gut Check", "Run",
                            "Don't Hate Me", "Electro Cabello", "Outlet"};
    auto fill = [](engine::Node* row, int i, const char* title) {
        engine::Node* button = row == nullptr ? nullptr : row->getChildByName("Button");
        if (button == nullptr) {
            return;
        }
        if (auto* num = dynamic_cast<engine::Text*>(button->getChildByName("num"))) {
            num->setString(std::to_string(i + 1) + ".");
        }
        if (auto* song = dynamic_cast<engine::Text*>(button->getChildByName("song"))) {
            song->setString(title);
        }
    };
    engine::Widget* model = list->getItem(0);
    fill(model, 0, titles[0]);
    list->setItemModel(model);
    for (int i = 1; i < 7; ++i) {
        list->pushBackDefaultItem();
        fill(list->getItem(static_cast<size_t>(i)), i, titles[i]);
    }
    return scene;
}

} // namespace

std::vector<std::string> DemoScenes::names() {
    return {"demo:play", "demo:effects", "demo:songs"};
}

engine::Scene* DemoScenes::create(const std::string& name) {
    if (name == "demo:play") {
        return playDemo();
    }
    if (name == "demo:effects") {
        return effectsDemo();
    }
    if (name == "demo:songs") {
        return songsDemo();
    }
    return nullptr;
}

} // namespace desktop
