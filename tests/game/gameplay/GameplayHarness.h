// Shared set-up of the play-field tests: the headless game, a fresh player record, fixed local
// time, the selection globals, and plays started from a chart of the test's own.
#pragma once

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/LocalClock.h"
#include "Classes/Game/record/UserData.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/Touch.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/widgets/TextBMFont.h"
#include "tests/support/LogCapture.h"
#include "tests/support/game/GameFixture.h"

#include <gtest/gtest.h>

#include <ctime>

namespace gameplay_test {

inline MusicTimeKey tapAt(int ms, int keyType = 1) {
    MusicTimeKey key;
    key.time = ms;
    key.keyType = keyType;
    return key;
}

inline MusicTimeKey holdAt(int ms, float length) {
    MusicTimeKey key;
    key.time = ms;
    key.keyType = 4;
    key.holdLength = length;
    return key;
}

class GameplayTest : public ::testing::Test {
protected:
    // 2026-03-14 10:00:00 local time.
    static std::time_t fixedNow() {
        std::tm local{};
        local.tm_year = 126;
        local.tm_mon = 2;
        local.tm_mday = 14;
        local.tm_hour = 10;
        local.tm_isdst = -1;
        return std::mktime(&local);
    }

    void SetUp() override {
        m_previousClock = LocalClock::setSource([] { return fixedNow(); });
        UserData::getInstance()->isHaveSaveFile();
        gameMode = 0;
        builtinIndex = 0;
        songURL = "res/music/Battleground.mp3";
    }
    void TearDown() override { LocalClock::setSource(m_previousClock); }

    // A new GameScene whose field plays `chart` (the field's own chart source is bypassed by an
    // unknown mode, which leaves it idle, then the chart is given and the play begun 0.5 s later
    // as set-up does). Runs the scene; returns the field.
    // An empty chart plays one key just before the end of the song, so that the play and its
    // song clock run while a test makes keys of its own.
    Game4KeyLayer* startPlay(MusicKeyVec chart) {
        if (chart.empty()) {
            chart.push_back(tapAt(static_cast<int>(fx.song().length * 1000) - 1000));
        }
        gameMode = 2;
        GameScene* scene = GameScene::create();
        gameMode = 0;
        Game4KeyLayer* field = fieldOf(scene);
        field->chart = chart;
        field->nextEntry = 0;
        field->chartSize = static_cast<int>(chart.size());
        field->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.5f),
                                     engine::CallFunc::create([field] { field->gameBegin(); })));
        fx.app().runScene(scene);
        return field;
    }

    static Game4KeyLayer* fieldOf(engine::Node* scene) {
        for (engine::Node* child : scene->getChildren()) {
            if (auto* field = dynamic_cast<Game4KeyLayer*>(child)) {
                return field;
            }
        }
        return nullptr;
    }
    Game4KeyLayer* runningField() const {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene ? fieldOf(scene) : nullptr;
    }

    // The frames until the play has begun (0.5 s after set-up).
    void untilBegun(Game4KeyLayer* field) {
        ASSERT_TRUE(fx.advanceUntil([&] { return fx.song().playing; }, 1.0));
        (void)field;
    }

    // Frames until the transition curtain is gone (it swallows touches for 1.3 s).
    void pastCurtain() { fx.advance(1.35); }

    // A key of `entry` in `lane` whose moment is `offsetMs` before the play's time now, so that
    // a touch now judges it `offsetMs` late (negative: early). Returns its sprite.
    static engine::Sprite* keyAtOffset(Game4KeyLayer* field, int lane, double offsetMs,
                                       MusicTimeKey entry = tapAt(0)) {
        field->spawnKeyAt(lane, entry, play::toMs(field->session.now()) - offsetMs);
        return field->keySprite(static_cast<int>(field->session.keys().size()) - 1);
    }
    // The offset of a key's centre at `y` from the band's middle, as ms of its fall (above the
    // band: early, negative).
    static double offsetOfY(float y) {
        return -(y - play::kBandCentreY) * play::kFallTimeMs / play::kFallPoints;
    }

    testing_support::LogCapture log; // also keeps the host call layer's lines off the output
    testing_support::GameFixture fx;

private:
    LocalClock::Source m_previousClock;
};

} // namespace gameplay_test
