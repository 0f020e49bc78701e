// The calibration overlay of the settings screen: a click track plays as the song of a play and
// the player taps on each click; the median error of the taps is offered as the audio offset.
#pragma once

#include "Classes/Game/settings/OffsetCalibration.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/LayerColor.h"

#include <functional>
#include <optional>

namespace engine {
class Button;
class EventListenerTouchOneByOne;
class Text;
} // namespace engine

// Ownership: a child of the settings scene, removed by Apply, Cancel or the back key. The track
// goes through the song player (Lumo_MusicManager) and each tap is timed on its clock, so the
// offset in force is part of what is measured; the offered offset is the current one plus the
// median error. Every touch (the lane keys arrive as touches) is a tap while the track plays.
// The track is written to "calibration_clicks.wav" in the writable folder. Main thread only.
class CalibrationLayer : public engine::LayerColor {
public:
    static constexpr int kZOrder = 9000;
    static constexpr const char* kName = "CalibrationLayer";
    using ApplyCallback = std::function<void(double offsetMs)>;

    // Autoreleased, or null when set-up fails. `currentMs` is the offset in force; `onApply`
    // receives the offered one when the player applies it.
    static CalibrationLayer* create(double currentMs, ApplyCallback onApply);
    ~CalibrationLayer() override;
    void onExit() override;
    void update(float dt) override;

    // A tap that happened at `eventMs` on EventClock's clock (none: now), timed on the song
    // clock as the play field times a press (ignored once the taps are in).
    void tap(std::optional<double> eventMs = std::nullopt);
    // Starts the track again with no taps.
    void restart();
    void apply();
    void cancel();

    const OffsetCalibration& calibration() const { return m_calibration; }
    // The offset offered once enough taps are in.
    std::optional<double> offeredMs() const { return m_offered; }

protected:
    CalibrationLayer() = default;
    ENGINE_ALLOW_CREATE;
    using engine::LayerColor::init;
    bool init(double currentMs, ApplyCallback onApply);

private:
    void finish();
    void showTaps();
    void close();

    OffsetCalibration m_calibration;
    double m_currentMs = 0.0;
    ApplyCallback m_onApply;
    std::optional<double> m_offered;
    bool m_playing = false;
    bool m_closed = false;
    std::string m_trackPath;
    engine::RefPtr<engine::EventListenerTouchOneByOne> m_listener;
    engine::Node* m_bar = nullptr; // children
    engine::Text* m_status = nullptr;
    engine::Text* m_last = nullptr;
    engine::Button* m_apply = nullptr;
    engine::Button* m_again = nullptr;
    engine::Button* m_cancel = nullptr;
};
