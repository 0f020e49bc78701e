// Armatures: the data cache, "play" with the file's duration and loop flag, keyframes over
// ticks, placement and fading, pause.
#include "engine/ui/armature/Armature.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/textures/SpriteFrameCache.h"

#include "UiFixture.h"
#include "tests/support/LogCapture.h"

using namespace engine;
using ui_test::Rgba;

namespace {

const char* kSheet = R"(<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>word.png</key><dict>
      <key>frame</key><string>{{0,0},{16,8}}</string><key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/><key>sourceSize</key><string>{16,8}</string>
    </dict>
  </dict>
  <key>metadata</key><dict><key>textureFileName</key><string>perfect0.png</string></dict>
</dict></plist>)";

const char* kArmature = R"({
  "version": 1, "frameRate": 10, "spriteSheets": ["perfect0.plist"],
  "armatures": [{
    "name": "perfect",
    "bones": [
      {"name": "ring", "displays": ["ring.png"]},
      {"name": "word", "parent": "ring", "displays": ["word.png"], "position": [0, 20]}
    ],
    "animations": [
      {"name": "play", "duration": 10, "loop": false, "tracks": {
        "ring": [{"frame": 0, "position": [0, 0], "opacity": 255},
                 {"frame": 10, "position": [100, 0], "opacity": 55}]
      }},
      {"name": "spin", "duration": 4, "loop": true, "tracks": {
        "word": [{"frame": 0, "rotation": 0}, {"frame": 4, "rotation": 40}]
      }}
    ]
  }]
})";

class ArmatureTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        FileUtils::getInstance()->addSearchPath("res");
        FileUtils::getInstance()->setSearchResolutionsOrder({"effect"});
        auto white = [](int, int) { return Rgba{255, 255, 255, 255}; };
        writePng("res/effect/perfect/ring.png", 10, 10, white);
        writePng("res/effect/perfect/perfect0.png", 16, 8, white);
        dir.write("res/effect/perfect/perfect0.plist", kSheet);
        dir.write("res/effect/perfect/perfect.ExportJson", kArmature);
        ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(
            "effect/perfect/perfect.ExportJson"));
    }

    Armature* make() {
        Armature* a = Armature::create("perfect");
        a->getAnimation()->setMovementEventCallFunc(
            [this](Armature*, MovementEventType type, const std::string& name) {
                const char* t = type == MovementEventType::START      ? "start"
                                : type == MovementEventType::COMPLETE ? "complete"
                                                                      : "loop";
                movements.push_back(name + " " + t);
            });
        scene()->addChild(a, 100);
        return a;
    }

    std::vector<std::string> movements;
};

TEST_F(ArmatureTest, LoadsTheFileAndItsSheetsIntoTheCache) {
    EXPECT_TRUE(
        ArmatureDataManager::getInstance()->isFileLoaded("effect/perfect/perfect.ExportJson"));
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("word.png"), nullptr);
    EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("perfect"), nullptr);
    // Loading again is a no-op that succeeds.
    EXPECT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(
        "effect/perfect/perfect.ExportJson"));

    testing_support::LogCapture log;
    EXPECT_FALSE(ArmatureDataManager::getInstance()->addArmatureFileInfo("none.ExportJson"));
    EXPECT_EQ(Armature::create("nobody"), nullptr);
    EXPECT_TRUE(
        log.contains("Armature: no armature \"nobody\" in the data cache (load its file first)"));
    Armature* a = Armature::create("perfect");
    a->getAnimation()->play("dance");
    EXPECT_FALSE(a->getAnimation()->isPlaying());
    EXPECT_TRUE(log.contains("Armature \"perfect\": no animation \"dance\""));
}

TEST_F(ArmatureTest, PlayRunsTheFileDurationThenStopsAtItsEnd) {
    Armature* a = make();
    a->setPosition(300, 200);
    a->setScale(2);
    a->setTag(1001);
    a->setName("finger");
    a->getAnimation()->play("play");
    EXPECT_TRUE(a->getAnimation()->isPlaying());
    Bone* ring = a->getBone("ring");
    Bone* word = a->getBone("word");
    ASSERT_TRUE(ring && word);
    EXPECT_EQ(word->getParent(), ring);
    EXPECT_EQ(scene()->getChildByTag(1001), a);
    EXPECT_EQ(scene()->getChildByName("finger"), a);

    struct Step {
        float dt;
        float x;
        int opacity;
        bool playing;
    };
    const Step steps[] = {
        {0.25f, 25, 205, true}, {0.25f, 50, 155, true}, {0.45f, 95, 65, true},
        {0.1f, 100, 55, false}, // reaches frame 10: stops, holds the last pose
        {1.0f, 100, 55, false},
    };
    for (const Step& s : steps) {
        tick(s.dt);
        EXPECT_NEAR(ring->getPositionX(), s.x, 1e-3);
        EXPECT_EQ(ring->getOpacity(), s.opacity);
        EXPECT_EQ(a->getAnimation()->isPlaying(), s.playing);
    }
    EXPECT_TRUE(a->getAnimation()->isComplete());
    EXPECT_EQ(movements, (std::vector<std::string>{"play start", "play complete"}));
    // Both bones draw, placed by the armature and the bones, faded by both.
    a->setOpacity(128);
    tick();
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_EQ(recorder.draws[0].nodeToDesign.apply(Vec2(0, 0)), Vec2(300 + 2 * 100, 200));
    EXPECT_EQ(recorder.draws[0].vertices[0].position, Vec2(-5, -5)); // centred on the bone
    EXPECT_EQ(recorder.draws[1].nodeToDesign.apply(Vec2(0, 0)), Vec2(500, 200 + 2 * 20));
    EXPECT_NEAR(recorder.draws[0].state.tint.a, 128 * 55 / 255.0, 1.0);
}

TEST_F(ArmatureTest, LoopingAnimationWrapsAndPauseStopsTime) {
    Armature* a = make();
    a->getAnimation()->play("spin");
    Bone* word = a->getBone("word");
    tick(0.2f);
    EXPECT_NEAR(word->getRotation(), 20, 1e-3);
    tick(0.3f); // frame 5 -> wraps to frame 1
    EXPECT_NEAR(word->getRotation(), 10, 1e-3);
    EXPECT_TRUE(a->getAnimation()->isPlaying());
    EXPECT_EQ(movements, (std::vector<std::string>{"spin start", "spin loop"}));
    a->pause();
    tick(0.2f);
    EXPECT_NEAR(word->getRotation(), 10, 1e-3);
    a->resume();
    tick(0.1f);
    EXPECT_NEAR(word->getRotation(), 20, 1e-3);
    // An explicit loop flag overrides the file's: once, then it stops.
    a->getAnimation()->play("spin", -1, 0);
    tick(0.5f);
    EXPECT_FALSE(a->getAnimation()->isPlaying());
    EXPECT_NEAR(word->getRotation(), 40, 1e-3);
}

} // namespace
