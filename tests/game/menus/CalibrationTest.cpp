// Audio offset calibration: the median of the tap errors with outliers left out, and the overlay
// of the settings screen driven by scripted taps on the song clock.
#include "Classes/Game/settings/CalibrationLayer.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Game/settings/OffsetCalibration.h"
#include "Classes/Game/settings/SettingsScene.h"
#include "engine/core/events/EventClock.h"
#include "engine/files/FileUtils.h"
#include "engine/host/HostValue.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

using namespace engine;
using menus_test::MenuFixture;
using Key = EventKeyboard::KeyCode;

namespace {

using Cal = OffsetCalibration;

// Taps `errorsMs` after the clicks, one per click from the first.
Cal tapped(const std::vector<double>& errorsMs) {
    Cal cal;
    for (std::size_t i = 0; i < errorsMs.size(); ++i) {
        cal.addTap(Cal::clickTime(static_cast<int>(i % Cal::clicks())) + errorsMs[i] / 1000.0);
    }
    return cal;
}

std::vector<double> repeated(std::vector<double> pattern, std::size_t n) {
    std::vector<double> out;
    while (out.size() < n) {
        out.push_back(pattern[out.size() % pattern.size()]);
    }
    return out;
}

TEST(OffsetCalibrationTest, MedianLeavesOutliersAndNeedsEnoughTaps) {
    struct Case {
        const char* what;
        std::vector<double> errors;
        std::optional<double> median;
    };
    std::vector<double> withOutliers = repeated({30, 40, 50}, 17);
    withOutliers.insert(withOutliers.begin() + 3, {149.0, -400.0, 151.0, 290.0});
    std::vector<double> fifteenAndOutliers = repeated({-20}, 15);
    fifteenAndOutliers.insert(fifteenAndOutliers.end(), {160.0, -200.0, 180.0});
    const std::vector<Case> cases = {
        {"odd count", repeated({30, 40, 50}, 17), 40.0},
        {"even count takes the middle pair", repeated({-12, -8}, 16), -10.0},
        {"outliers left out, the limit itself kept", withOutliers, 40.0},
        {"too few taps", repeated({5}, Cal::kTapsNeeded - 1), std::nullopt},
        {"outliers do not count towards enough", fifteenAndOutliers, std::nullopt},
        {"no taps", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Cal cal = tapped(c.errors);
        const std::optional<double> median = cal.medianErrorMs();
        ASSERT_EQ(median.has_value(), c.median.has_value()) << c.what;
        EXPECT_EQ(cal.ready(), c.median.has_value()) << c.what;
        if (median) {
            EXPECT_NEAR(*median, *c.median, 1e-6) << c.what;
        }
    }
}

TEST(OffsetCalibrationTest, TapsAreMeasuredAgainstTheNearestClickAndTheOfferIsClamped) {
    Cal cal;
    const double beat = Cal::beatSeconds();
    EXPECT_NEAR(cal.addTap(Cal::clickTime(3) + 0.25 * beat), 250.0 * beat, 1e-6);
    EXPECT_NEAR(cal.addTap(Cal::clickTime(4) - 0.25 * beat), -250.0 * beat, 1e-6);
    // Before the first click and after the last: measured against those.
    EXPECT_NEAR(cal.addTap(0.0), -Cal::kLeadInSeconds * 1000.0, 1e-6);
    EXPECT_NEAR(cal.addTap(Cal::clickTime(Cal::clicks() - 1) + 0.9 * beat), 900.0 * beat, 1e-6);

    EXPECT_DOUBLE_EQ(Cal::offeredOffsetMs(25.0, 40.4, 500.0), 65.0);
    EXPECT_DOUBLE_EQ(Cal::offeredOffsetMs(480.0, 40.0, 500.0), 500.0);
    EXPECT_DOUBLE_EQ(Cal::offeredOffsetMs(-450.0, -90.0, 500.0), -500.0);
}

TEST(OffsetCalibrationTest, TheClickTrackClicksOnEveryBeatLouderOnTheBar) {
    const std::vector<short> track = Cal::clickTrack();
    ASSERT_EQ(track.size(), static_cast<std::size_t>(Cal::trackSeconds() * Cal::kSampleRate));
    auto peak = [&](double from, double seconds) {
        int best = 0;
        const std::size_t a = static_cast<std::size_t>(from * Cal::kSampleRate);
        const std::size_t b = static_cast<std::size_t>((from + seconds) * Cal::kSampleRate);
        for (std::size_t i = a; i < b && i < track.size(); ++i) {
            best = std::max(best, std::abs(static_cast<int>(track[i])));
        }
        return best;
    };
    EXPECT_EQ(peak(0.0, Cal::kLeadInSeconds - 0.001), 0) << "silent lead-in";
    for (int c = 0; c < Cal::clicks(); ++c) {
        const int click = peak(Cal::clickTime(c), 0.02);
        const int gap = peak(Cal::clickTime(c) + 0.1, Cal::beatSeconds() - 0.11);
        EXPECT_GT(click, 10000) << c;
        EXPECT_EQ(gap, 0) << c;
        if (c % Cal::kBeatsPerBar == 1) {
            EXPECT_GT(peak(Cal::clickTime(c - 1), 0.02), click) << "bar at " << c - 1;
        }
    }
}

class CalibrationOverlayTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        using Args = std::span<const HostValue>;
        host.defineHandler("initPlayerWithURL", "(Ljava/lang/String;)V", [this](Args args) {
            url = args.empty() || !args[0].string() ? "" : *args[0].string();
            position = 0.0;
            ++opened;
            return std::optional<HostValue>(HostValue());
        });
        host.defineHandler("playMusic", "()V", [this](Args) {
            playing = true;
            return std::optional<HostValue>(HostValue());
        });
        host.defineHandler("stopMusic", "()V", [this](Args) {
            playing = false;
            return std::optional<HostValue>(HostValue());
        });
        host.defineHandler("isMusicPlayEnd", "()Z", [this](Args) {
            return std::optional<HostValue>(HostValue::ofBoolean(ended));
        });
        host.defineHandler("getMusicCurTimes", "()D", [this](Args) {
            return std::optional<HostValue>(HostValue::ofDouble(position));
        });
        GameSettings::setPlatformHook([this](const GameSettings& s) { applied.push_back(s); });
    }
    void TearDown() override {
        GameSettings::setPlatformHook(nullptr);
        MenuFixture::TearDown();
    }
    CalibrationLayer* open(double currentOffsetMs) {
        UserDefault::getInstance()->setDoubleForKey(GameSettings::kAudioOffsetKey, currentOffsetMs);
        show(SettingsScene::create());
        settings = running<SettingsScene>();
        app.tap(centreOf(settings->getChildByName("Button_calibrate")));
        app.frames(2);
        return dynamic_cast<CalibrationLayer*>(settings->getChildByName(CalibrationLayer::kName));
    }
    // A lane-key touch at `seconds` on the song clock, away from the overlay's buttons.
    void tapAt(double seconds, int id = 101) {
        position = seconds;
        app.tap(Vec2(300, 100), id);
    }
    Node* overlayChild(const char* name) const {
        Node* layer = settings->getChildByName(CalibrationLayer::kName);
        return layer != nullptr ? layer->getChildByName(name) : nullptr;
    }

    SettingsScene* settings = nullptr;
    std::string url;
    double position = 0.0;
    bool playing = false;
    bool ended = false;
    int opened = 0;
    std::vector<GameSettings> applied;
};

TEST_F(CalibrationOverlayTest, LateTapsAreOfferedAsTheOffsetAndApplyStoresIt) {
    CalibrationLayer* layer = open(25.0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(playing);
    EXPECT_EQ(url, FileUtils::getInstance()->getWritablePath() + "calibration_clicks.wav");
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(url));
    EXPECT_FALSE(shown(overlayChild("apply")));

    // +40 ms with ±10 ms of jitter, two wild taps among them; the taps arrive between frames.
    const double jitter[] = {-10, 7, -3, 10, 2, -8, 5, -6, 9, -1, 4, -10, 6, -4, 1, -2};
    int click = 0;
    for (double j : jitter) {
        if (click == 5) {
            tapAt(Cal::clickTime(click++) + 0.24); // far late: left out
        }
        if (click == 11) {
            tapAt(Cal::clickTime(click++) - 0.2); // far early: left out
        }
        ASSERT_FALSE(layer->offeredMs().has_value()) << click;
        tapAt(Cal::clickTime(click++) + (40.0 + j) / 1000.0);
        app.frames(1);
    }
    ASSERT_EQ(layer->calibration().errors().size(), 18u) << "the last tap ends it";
    EXPECT_EQ(layer->calibration().usableTaps(), 16);
    ASSERT_TRUE(layer->offeredMs().has_value());
    EXPECT_NEAR(*layer->offeredMs(), 65.0, 3.0);
    EXPECT_FALSE(playing) << "the track stops once the taps are in";
    EXPECT_TRUE(shown(overlayChild("apply")));
    const std::string status = text(overlayChild("status"));
    EXPECT_NE(status.find("+65 ms"), std::string::npos) << status;

    tapAt(Cal::clickTime(click) + 0.04);
    EXPECT_EQ(layer->calibration().errors().size(), 18u) << "no taps after the offer";
    EXPECT_DOUBLE_EQ(GameSettings::load().audioOffsetMs, 25.0) << "nothing stored before Apply";

    applied.clear();
    app.tap(centreOf(overlayChild("apply")));
    app.frames(1);
    EXPECT_EQ(settings->getChildByName(CalibrationLayer::kName), nullptr);
    EXPECT_DOUBLE_EQ(GameSettings::load().audioOffsetMs, 65.0);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_DOUBLE_EQ(applied[0].audioOffsetMs, 65.0);
    EXPECT_EQ(settings->rowText(SettingsScene::AudioOffset), "Audio offset   +65 ms");
}

TEST_F(CalibrationOverlayTest, EscapeOrCancelLeaveTheOffsetAsItWas) {
    for (const bool byKey : {true, false}) {
        applied.clear();
        CalibrationLayer* layer = open(-30.0);
        ASSERT_NE(layer, nullptr);
        for (int i = 0; i < 20; ++i) {
            tapAt(Cal::clickTime(i) + 0.05);
        }
        ASSERT_TRUE(layer->offeredMs().has_value());
        if (byKey) {
            app.pressKey(Key::KEY_ESCAPE);
        } else {
            app.tap(centreOf(overlayChild("cancel")));
        }
        app.frames(1);
        EXPECT_EQ(settings->getChildByName(CalibrationLayer::kName), nullptr) << byKey;
        EXPECT_NE(running<SettingsScene>(), nullptr) << "the settings screen stays" << byKey;
        EXPECT_DOUBLE_EQ(GameSettings::load().audioOffsetMs, -30.0) << byKey;
        EXPECT_TRUE(applied.empty()) << byKey;
    }
}

TEST_F(CalibrationOverlayTest, ATrackThatEndsWithTooFewTapsOffersNothingAndCanStartAgain) {
    CalibrationLayer* layer = open(0.0);
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 10; ++i) {
        tapAt(Cal::clickTime(i) + 0.02);
    }
    tapAt(Cal::clickTime(10) + 0.3);
    position = Cal::trackSeconds();
    app.frames(1);
    EXPECT_FALSE(layer->offeredMs().has_value());
    EXPECT_FALSE(playing);
    EXPECT_FALSE(shown(overlayChild("apply")));
    ASSERT_TRUE(shown(overlayChild("again")));
    EXPECT_NE(text(overlayChild("status")).find("10 of 16"), std::string::npos);

    app.tap(centreOf(overlayChild("again")));
    app.frames(1);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(layer->calibration().errors().empty());
    EXPECT_FALSE(shown(overlayChild("again")));
}

TEST_F(CalibrationOverlayTest, TapsStampedBetweenFramesAreMeasuredWhenTheyHappened) {
    // The track plays in real time at 60 frames a second; the taps (+40 ms, seeded jitter of
    // ±10 ms) wait for the next frame's input and carry the times they happened at.
    const EventClock::Source previous =
        EventClock::setSource([this] { return 70000.0 + position * 1000.0; });
    CalibrationLayer* layer = open(0.0);
    ASSERT_NE(layer, nullptr);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<double> taps; // song seconds
    std::vector<double> offsets;
    for (int click = 0; click < Cal::kTapsNeeded; ++click) {
        offsets.push_back(40.0 + jitter(random));
        taps.push_back(Cal::clickTime(click) + offsets.back() / 1000.0);
    }
    std::size_t next = 0;
    int id = 101;
    while (playing && position < Cal::trackSeconds()) {
        app.frames(1);
        const double last = position;
        position += 1.0 / 60.0;
        for (; next < taps.size() && taps[next] <= position; ++next) {
            const double stamp = 70000.0 + taps[next] * 1000.0;
            ASSERT_GT(taps[next], last);
            app.touchesBegan({{id, 300, 100, stamp}});
            app.touchesEnded({{id, 300, 100, stamp}});
            ++id;
        }
    }
    EventClock::setSource(previous);
    ASSERT_TRUE(layer->offeredMs().has_value());
    std::nth_element(offsets.begin(), offsets.begin() + 8, offsets.end());
    const double upper = offsets[8];
    const double lower = *std::max_element(offsets.begin(), offsets.begin() + 8);
    const double median = (lower + upper) / 2.0;
    EXPECT_NEAR(*layer->calibration().medianErrorMs(), median, 0.01);
    EXPECT_NEAR(*layer->offeredMs(), median, 1.0);
}

} // namespace
