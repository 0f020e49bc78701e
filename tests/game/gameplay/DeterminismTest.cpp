// The same chart and the same inputs give the same play: the hash of (song time, judgement,
// score) of every judgement equals the value checked in here, in every build, on every run and,
// for inputs at their own song times, at every frame rate.
//
// When a change alters plays on purpose (the windows, the lane choice, the hold rules), these
// values change with it: run the test, check that the new play is what the change intends, and
// put the printed hashes here.
#include "GameplayHarness.h"

#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/GameWinLayer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace gameplay_test;

namespace {

constexpr std::uint64_t kBotPlayHash = 0xc348748a20dbaf29;
constexpr std::uint64_t kUnevenPlayHash = 0x4fd639b5c0210c13;

// Taps in steady runs and close pairs (0.22 s and 0.25 s apart, the gaps that leave a passed key
// in front of the next one), and holds of several lengths.
MusicKeyVec mixedChart() {
    MusicKeyVec chart;
    int t = 1500;
    for (int i = 0; i < 48; ++i) {
        if (i % 6 == 5) {
            chart.push_back(holdAt(t, static_cast<float>(150 + 70 * (i % 5))));
            t += 700;
        } else {
            chart.push_back(tapAt(t, 1 + i % 3));
            static constexpr int kGaps[] = {220, 250, 300, 180, 400};
            t += kGaps[i % 5];
        }
    }
    return chart;
}

// Touches each new key at an uneven offset from the frame its centre crosses the middle of the
// band, from a fixed table, and lifts after an uneven number of frames: early and late hits,
// touches outside every window, holds let go too soon and holds kept to the end.
class UnevenPlayer {
public:
    UnevenPlayer(testing_support::GameFixture& fx, Game4KeyLayer* field)
        : m_fx(fx), m_field(field) {}

    void step(int frame) {
        for (int lane = 1; lane <= Game4KeyLayer::kLanes; ++lane) {
            const auto& keys = m_field->laneKeys[lane];
            if (!keys.empty() && keys.back() != m_last[lane]) {
                m_last[lane] = keys.back();
                const bool head = keys.back()->getTag() >= 200;
                static constexpr int kOffsets[] = {-4, 1, -5, 3, 0, -6, 5, 2, -1, -5};
                static constexpr int kTapFrames[] = {1, 3, 2, 6};
                static constexpr int kHoldFrames[] = {12, 70, 30, 90};
                const int i = m_spawned++;
                // 54 frames from lane start to the middle of the band (y 110).
                m_presses.push_back({frame + 54 + kOffsets[i % 10], lane,
                                     head ? kHoldFrames[i % 4] : kTapFrames[i % 4]});
            }
        }
        for (int lane = 1; lane <= Game4KeyLayer::kLanes; ++lane) {
            if (m_liftAt[lane] == frame) {
                lift(lane);
            }
        }
        for (const Press& press : m_presses) {
            if (press.frame == frame) {
                if (m_liftAt[press.lane] >= 0) {
                    lift(press.lane);
                }
                m_fx.app().touchBegan(press.lane, AutoPlayer::lanePoint(press.lane));
                m_liftAt[press.lane] = frame + press.frames;
            }
        }
    }

private:
    struct Press {
        int frame;
        int lane;
        int frames; // down for
    };
    void lift(int lane) {
        m_fx.app().touchEnded(lane, AutoPlayer::lanePoint(lane));
        m_liftAt[lane] = -1;
    }

    testing_support::GameFixture& m_fx;
    Game4KeyLayer* m_field;
    Game4KeyLayer::PerLane<engine::RefPtr<engine::Sprite>> m_last;
    Game4KeyLayer::PerLane<int> m_liftAt{-1, -1, -1, -1, -1};
    std::vector<Press> m_presses;
    int m_spawned = 0;
};

class DeterminismTest : public GameplayTest {
protected:
    // Starts the chart with a fixed lane-choice sequence and the song just long enough.
    Game4KeyLayer* start() {
        srand48(20261224);
        const MusicKeyVec chart = mixedChart();
        fx.song().length = chart.back().time / 1000.0 + 1.5;
        return startPlay(chart);
    }
};

} // namespace

TEST_F(DeterminismTest, AnAutoplayedPlayHasTheCheckedInHashAtEveryFrameRate) {
    // The bot presses on the song clock, so every frame pattern gives the same play: 60, 30 and
    // 144 Hz, uneven frames, and a half-second stall.
    const std::vector<std::vector<float>> patterns = {
        {1 / 60.0f},
        {1 / 30.0f},
        {1 / 144.0f},
        {0.011f, 0.023f, 0.0175f, 0.029f, 0.008f},
        {1 / 60.0f, 1 / 60.0f, 1 / 60.0f, 0.5f, 1 / 60.0f}};
    for (const std::vector<float>& frames : patterns) {
        Game4KeyLayer* field = start();
        AutoPlayer bot;
        const double begin = fx.app().time();
        for (std::size_t i = 0; !field->hasEnded() && fx.app().time() - begin < 60.0; ++i) {
            // The stall once only: the pattern's long frame comes on the 300th frame.
            const float dt = frames.size() == 5 && frames[3] == 0.5f ? (i == 300 ? 0.5f : 1 / 60.0f)
                                                                     : frames[i % frames.size()];
            fx.app().frames(1, dt);
            bot.step();
        }
        ASSERT_TRUE(field->hasEnded()) << frames[0];
        EXPECT_EQ(field->missCount, 0) << frames[0];
        EXPECT_EQ(field->rules.hash(), kBotPlayHash)
            << std::hex << "0x" << field->rules.hash() << std::dec << " score " << field->score
            << " frames of " << frames[0] << " s";
    }
}

TEST_F(DeterminismTest, AnUnevenlyTouchedPlayHasTheCheckedInHashOnEveryRun) {
    std::uint64_t first = 0;
    for (int run = 0; run < 2; ++run) {
        Game4KeyLayer* field = start();
        UnevenPlayer player(fx, field);
        for (int frame = 0; frame < 60 * 40 && !field->hasEnded(); ++frame) {
            fx.frames(1);
            player.step(frame);
        }
        ASSERT_TRUE(field->hasEnded());
        // Every kind of judgement happens, so the hash covers each.
        EXPECT_GT(field->perfectCount, 0);
        EXPECT_GT(field->niceCount, 0);
        EXPECT_GT(field->greatCount, 0);
        EXPECT_GT(field->missCount, 0);
        if (run == 0) {
            first = field->rules.hash();
            EXPECT_EQ(first, kUnevenPlayHash)
                << std::hex << "0x" << first << std::dec << " score " << field->score << " p/n/g/m "
                << field->perfectCount << "/" << field->niceCount << "/" << field->greatCount << "/"
                << field->missCount;
        } else {
            EXPECT_EQ(field->rules.hash(), first) << "a second run in the same process";
        }
    }
}
