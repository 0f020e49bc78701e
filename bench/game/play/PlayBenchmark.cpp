// Headless play of built-in song 0 with the autoplay bot at full speed on the virtual clock:
// simulated frames per second and the cost of one frame (tick plus the bot's step), median and
// 99th percentile, overall and by the number of keys on screen. A second run keeps 40 keys
// falling (ten per lane, made directly) to measure a crowded field. A third scores a 3-minute
// replay (a key every 250 ms, every one pressed) from its inputs alone, without drawing.
//
//   bench_play [--frames N]      N: frames of the crowded run (default 6000)
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PlayRescore.h"
#include "Classes/Game/record/UserData.h"
#include "engine/base/Log.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "tests/support/game/GameFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    std::vector<double> micros;
    void add(double us) { micros.push_back(us); }
    double quantile(double q) {
        if (micros.empty()) {
            return 0;
        }
        std::sort(micros.begin(), micros.end());
        const std::size_t i =
            std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()));
        return micros[i];
    }
};

int keysOnScreen(const Game4KeyLayer* field) {
    int n = 0;
    for (int lane = 1; lane <= Game4KeyLayer::kLanes; ++lane) {
        n += static_cast<int>(field->laneKeys[lane].size() + field->laneHoldBodies[lane].size());
    }
    return n;
}

Game4KeyLayer* fieldOf(engine::Scene* scene) {
    for (engine::Node* child : scene->getChildren()) {
        if (auto* field = dynamic_cast<Game4KeyLayer*>(child)) {
            return field;
        }
    }
    return nullptr;
}

// A field playing `chart`, begun 0.5 s after set-up as the game does it.
Game4KeyLayer* startPlay(testing_support::GameFixture& fx, const MusicKeyVec& chart) {
    gameMode = 2; // no chart source: the chart is given below
    GameScene* scene = GameScene::create();
    Game4KeyLayer* field = fieldOf(scene);
    field->chart = chart;
    field->chartSize = static_cast<int>(chart.size());
    field->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.5f),
                                 engine::CallFunc::create([field] { field->gameBegin(); })));
    fx.app().runScene(scene);
    return field;
}

void report(const char* what, Stats& all, double wallSeconds, std::size_t frames) {
    std::printf(
        "%-28s frames %6zu  simulated fps %10.0f  per frame: median %7.2f us  p99 %7.2f us\n", what,
        frames, frames / wallSeconds, all.quantile(0.5), all.quantile(0.99));
}

} // namespace

int main(int argc, char** argv) {
    int crowdedFrames = 6000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            crowdedFrames = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    engine::setLogSink([](engine::LogLevel, std::string_view) {});

    const double songSeconds = builtinTimes[0][builtinFrameCounts[0] - 1] / 1000.0 + 1.0;

    // 1. The song as the player meets it.
    {
        testing_support::GameFixture::Options options;
        options.songSeconds = songSeconds;
        testing_support::GameFixture fx(options);
        UserData::getInstance()->isHaveSaveFile();
        songURL = "res/music/Battleground.mp3";
        gameMode = 0;
        builtinIndex = 0;
        GameScene* scene = GameScene::create(); // the chart comes from the analysis source
        Game4KeyLayer* field = fieldOf(scene);
        fx.app().runScene(scene);
        AutoPlayer bot;
        Stats all;
        int maxKeys = 0;
        const auto begin = Clock::now();
        std::size_t frames = 0;
        while (frames < 200000) {
            const auto t0 = Clock::now();
            fx.frames(1);
            bot.step();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            all.add(us);
            const int keys = keysOnScreen(field);
            maxKeys = std::max(maxKeys, keys);
            ++frames;
            if (fx.song().ended && keys == 0 && frames > 60) {
                break;
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        std::printf(
            "song 0: %zu chart entries, %.1f s, judged perfect %d nice %d great %d miss %d, "
            "score %d, most keys and bodies on screen %d\n",
            field->chart.size(), songSeconds, field->perfectCount, field->niceCount,
            field->greatCount, field->missCount, field->score, maxKeys);
        report("song 0, every frame", all, wall, frames);
    }

    // 2. A crowded field: ten keys per lane kept falling.
    {
        testing_support::GameFixture::Options options;
        options.songSeconds = 10000;
        testing_support::GameFixture fx(options);
        UserData::getInstance()->isHaveSaveFile();
        MusicKeyVec none;
        none.push_back(MusicTimeKey{0, 0, 9000000, 0, 1});
        Game4KeyLayer* field = startPlay(fx, none);
        AutoPlayer bot;
        fx.advance(1.4);
        field->life = 1 << 30; // misses at the lane end must not end the run
        Stats all;
        long keySum = 0;
        const auto begin = Clock::now();
        for (int frame = 0; frame < crowdedFrames; ++frame) {
            // One key per lane every 5 frames keeps about ten per lane in the 1.1 s fall.
            if (frame % 5 == 0) {
                MusicTimeKey tap;
                field->creatKey1Sp(tap);
                field->creatKey2Sp(tap);
                field->creatKey3Sp(tap);
                field->creatKey4Sp(tap);
            }
            const auto t0 = Clock::now();
            fx.frames(1);
            bot.step();
            all.add(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            keySum += keysOnScreen(field);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        std::printf("crowded: %.1f keys on screen on average\n",
                    static_cast<double>(keySum) / crowdedFrames);
        report("crowded, ~40 keys", all, wall, static_cast<std::size_t>(crowdedFrames));
    }

    // 3. A 3-minute replay scored again without drawing: the lane draw and the session only.
    {
        PlaySetup setup;
        MusicKeyVec chart;
        for (int ms = 1500; ms < 180000; ms += 250) {
            MusicTimeKey key;
            key.time = ms;
            key.keyType = (ms / 250) % 16 == 0 ? 4 : 1;
            key.holdLength = key.keyType == 4 ? 300.0f : 0.0f;
            chart.push_back(key);
        }
        setup.chart = chart;
        setup.seed = 12345;
        setup.noFail = false;
        std::vector<play::LaneInput> inputs;
        for (const play::PlayKey& key : playKeysOf(setup, true)) {
            if (key.fate != play::PlayKey::Fate::Falls) {
                continue;
            }
            const play::Micros at = play::toMicros(key.time - play::kHitLeadMs);
            inputs.push_back({at, key.lane, play::LaneInput::Kind::Press});
            inputs.push_back(
                {at + (key.isHold() ? 600000 : 40000), key.lane, play::LaneInput::Kind::Release});
        }
        std::stable_sort(inputs.begin(), inputs.end(),
                         [](const auto& a, const auto& b) { return a.at < b.at; });
        Stats runs;
        PlaySummary last;
        for (int run = 0; run < 30; ++run) {
            const auto t0 = Clock::now();
            last = rescorePlay(setup, inputs, 181000.0);
            runs.add(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        std::printf("replay of 3 minutes, %zu keys, %zu inputs: scored %d (perfect %d, miss %d); "
                    "%.2f ms median, %.2f ms p99\n",
                    chart.size(), inputs.size(), last.score, last.perfect, last.miss,
                    runs.quantile(0.5) / 1000.0, runs.quantile(0.99) / 1000.0);
    }
    return 0;
}
