// The play field as a view of the song clock: at every frame, whatever its length and after a
// stall, each key is drawn where the song time puts it, and presses given at their own song
// times are judged at those times, as the session scores them without drawing.
#include "GameplayHarness.h"

#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/PlayRescore.h"
#include "Classes/Game/play/model/KeyMotion.h"
#include "Classes/Game/record/PlayHistory.h"
#include "engine/core/events/EventClock.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

using namespace gameplay_test;

namespace {

MusicKeyVec songClockChart() {
    MusicKeyVec chart;
    for (int i = 0; i < 24; ++i) {
        chart.push_back(i % 8 == 7 ? holdAt(2000 + 420 * i, 260) : tapAt(2000 + 420 * i));
    }
    return chart;
}

// Offsets of the presses from the keys' moments, ms (late positive): every window and beyond.
constexpr double kOffsets[] = {-93, -70, -38, -15, -3, 0, 4, 22, 39, 55, 77, -120};

} // namespace

TEST_F(GameplayTest, KeysAreDrawnAtTheSongTimeAndPressesJudgedAtTheirOwnTimesAtAnyFrameRate) {
    struct Pattern {
        const char* name;
        std::vector<float> frames;
        int stallAt; // a 0.5 s frame at this frame (-1: none)
    };
    const Pattern patterns[] = {{"30 Hz", {1 / 30.0f}, -1},
                                {"60 Hz, one 500 ms stall", {1 / 60.0f}, 200},
                                {"144 Hz", {1 / 144.0f}, -1},
                                {"uneven", {0.011f, 0.023f, 0.0175f, 0.029f, 0.008f}, -1}};
    std::uint64_t firstHash = 0;
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        srand48(7);
        fx.song().length = 14.0;
        Game4KeyLayer* field = startPlay(songClockChart());
        // The presses, from the keys' moments once the lanes are drawn; each key's offset kept.
        std::map<int, double> planned;
        std::vector<play::LaneInput> presses;
        std::size_t next = 0;
        field->setInputFeed([&](Game4KeyLayer& f, double upto) {
            if (presses.empty()) {
                const auto& keys = f.session.keys();
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (keys[i].key.fate != play::PlayKey::Fate::Falls) {
                        continue;
                    }
                    const double offset = kOffsets[i % std::size(kOffsets)];
                    planned[int(i)] = offset;
                    const play::Micros at = keys[i].moment + play::toMicros(offset);
                    const play::Micros lift =
                        keys[i].key.isHold() ? keys[i].holdEnd + 20000 : at + 40000;
                    presses.push_back({at, keys[i].key.lane, play::LaneInput::Kind::Press});
                    presses.push_back({lift, keys[i].key.lane, play::LaneInput::Kind::Release});
                }
                std::stable_sort(presses.begin(), presses.end(),
                                 [](const auto& a, const auto& b) { return a.at < b.at; });
            }
            while (next < presses.size() && presses[next].at <= play::toMicros(upto)) {
                f.laneInput(presses[next++]);
            }
        });
        double worst = 0;
        for (int frame = 0; !field->hasEnded() && frame < 5000; ++frame) {
            const float dt = frame == pattern.stallAt
                                 ? 0.5f
                                 : pattern.frames[std::size_t(frame) % pattern.frames.size()];
            fx.app().frames(1, dt);
            if (field->hasEnded() || field->session.keys().empty()) {
                continue;
            }
            // Every key on the field, against the song player's position this frame.
            const double songMs = fx.song().position * 1000.0;
            for (std::size_t i = 0; i < field->session.keys().size(); ++i) {
                const engine::Sprite* key = field->keySprite(int(i));
                if (key == nullptr || key->getNumberOfRunningActions() > 0) {
                    continue; // not on the field, or a judged key fading where it was hit
                }
                const double fraction =
                    play::KeyMotion::fraction(play::toMs(field->session.keys()[i].appear), songMs);
                worst =
                    std::max(worst, std::abs(key->getPositionY() - play::KeyMotion::y(fraction)));
            }
        }
        ASSERT_TRUE(field->hasEnded());
        EXPECT_LT(worst, 0.74) << "points off the song time's place (0.74 is 1 ms of the fall)";

        // Each judged key at its planned offset, to the microsecond.
        const auto& keys = field->session.keys();
        int judged = 0;
        for (const auto& [index, offset] : planned) {
            const play::PlaySession::KeyState& key = keys[std::size_t(index)];
            if (key.status == play::PlaySession::KeyState::Status::Judged) {
                EXPECT_NEAR(key.offsetMs, offset, 0.001) << index;
                ++judged;
            } else {
                EXPECT_TRUE(offset < -play::kGreatEarlyMs) << index << " " << offset;
            }
        }
        EXPECT_GT(judged, 15);

        // The same play scored from its inputs alone, without drawing.
        const PlaySummary& drawn = PlayHistory::lastPlay();
        ASSERT_NE(drawn.detail, nullptr);
        PlaySetup setup = drawn.detail->setup;
        std::vector<int> lanes;
        for (const auto& key : drawn.detail->keys) {
            lanes.push_back(key.key.fate == play::PlayKey::Fate::Falls ? key.key.lane : 0);
        }
        setup.lanes = lanes;
        const PlaySummary scored =
            rescorePlay(setup, drawn.detail->inputs, drawn.detail->songEndMs.value_or(14000.0));
        EXPECT_EQ(scored.hash, drawn.hash);
        EXPECT_EQ(scored.score, drawn.score);
        EXPECT_EQ(scored.won, drawn.won);
        if (firstHash == 0) {
            firstHash = drawn.hash;
        }
        EXPECT_EQ(drawn.hash, firstHash) << "every frame pattern plays the same";
    }
}

TEST_F(GameplayTest, TouchesAreJudgedWhenTheyHappenedNotWhenTheirHandlerRuns) {
    // The platform's clock runs with the song; between two frames the song plays on for a frame
    // (the field's last reading lags it) while the touches wait for the frame loop.
    const engine::EventClock::Source previous =
        engine::EventClock::setSource([this] { return 90000.0 + fx.song().position * 1000.0; });
    Game4KeyLayer* field = startPlay({});
    untilBegun(field);
    pastCurtain();
    constexpr double kFrameMs = 1000.0 / 60.0;
    const struct {
        const char* what;
        std::optional<double> ageMs; // of the touch when its handler runs
        double songMs;               // after the field's reading of the last frame
    } cases[] = {
        {"unstamped: when handled", std::nullopt, kFrameMs},
        {"just now", 0.0, kFrameMs},
        {"early in the wait", 13.25, kFrameMs - 13.25},
        {"as the frame was read", kFrameMs, 0.0},
        {"before the frame: never before the play's time", 30.0, 0.0},
    };
    int id = 10;
    for (const auto& c : cases) {
        fx.app().frames(1);
        const double frameMs = play::toMs(field->session.now());
        ASSERT_NEAR(frameMs, fx.song().position * 1000.0, 1e-3);
        // A key 20 ms before its moment at the frame; then a frame of song goes by unread.
        keyAtOffset(field, 3, -20.0);
        const int key = static_cast<int>(field->session.keys().size()) - 1;
        fx.song().position += kFrameMs / 1000.0;
        std::optional<double> stamp;
        if (c.ageMs) {
            stamp = engine::EventClock::nowMs() - *c.ageMs;
        }
        fx.app().touchesBegan({{id, 770, 100, stamp}});
        fx.app().touchesEnded({{id, 770, 100, stamp}});
        ++id;
        const auto& inputs = field->session.inputs();
        ASSERT_GE(inputs.size(), 2u) << c.what;
        EXPECT_NEAR(play::toMs(inputs[inputs.size() - 2].at), frameMs + c.songMs, 0.0015) << c.what;
        const auto& state = field->session.keys()[static_cast<std::size_t>(key)];
        ASSERT_EQ(state.status, play::PlaySession::KeyState::Status::Judged) << c.what;
        EXPECT_NEAR(state.offsetMs, c.songMs - 20.0, 0.001) << c.what;
    }
    engine::EventClock::setSource(previous);
}
