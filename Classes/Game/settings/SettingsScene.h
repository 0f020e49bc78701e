// The settings screen, reached from the title: free play, no fail, volumes, audio offset,
// fullscreen, the hit-error bar and the lane keys, and CALIBRATE for the audio offset.
#pragma once

#include "Classes/Game/settings/GameSettings.h"
#include "engine/core/nodes/Scene.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class Button;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
} // namespace engine
class CalibrationLayer;
class Lumo_KeyFocus;

// Every change is put in force and saved at once. A row's button steps its value up (numbers
// wrap from the top back to the bottom; switches flip); the − and + beside a number step it
// down and up. Arrows move the highlight, Return presses, the back key or "BACK" returns to
// the title. The lane keys row asks for the keys of lanes 1 to 4 in turn: a key the game uses
// elsewhere, or one given to an earlier lane in the same turn, is refused with a message;
// Escape leaves the keys as they were; the fourth key puts all four in force. While it waits,
// no other control hears keys or touches. Main thread only.
class SettingsScene : public engine::Scene {
public:
    enum Row {
        FreePlay,
        NoFail,
        MusicVolume,
        EffectsVolume,
        AudioOffset,
        Fullscreen,
        HitErrorBar,
        SameLanes,
        HitOffsets,
        ScrollSpeed,
        LaneKeys,
        RowCount
    };

    static SettingsScene* create();
    ~SettingsScene() override;
    bool init() override;
    void onExit() override;

    // One step of `row` up (+1) or down (-1), applied and saved.
    void step(Row row, int direction);
    // The text a row shows, e.g. "Music volume   80 %".
    std::string rowText(Row row) const;
    const GameSettings& settings() const { return m_settings; }
    engine::Button* rowButton(Row row) const { return m_rows[row]; }
    void menuBackCallBack();
    // The calibration overlay (CALIBRATE, or C); Apply there stores and applies its offset.
    CalibrationLayer* openCalibration();
    // Starts asking for the four lane keys (what the lane keys row does).
    void beginLaneKeys();
    // The lane whose key is asked for (1..4); 0 when none is.
    int bindingLane() const { return m_bindingLane; }
    // The line under the rows ("F is already lane 2"); "" when there is none.
    std::string message() const;

protected:
    SettingsScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    void refresh();
    void onBindingKey(engine::EventKeyboard::KeyCode key);
    void setMessage(const std::string& text);
    void removeListeners();

    GameSettings m_settings;
    engine::Button* m_rows[RowCount] = {}; // children
    bool m_leaving = false;
    int m_bindingLane = 0;
    std::array<std::string, 4> m_pendingKeys;
    engine::Label* m_message = nullptr; // child
    engine::EventListenerKeyboard* m_keyListener = nullptr;
    engine::EventListenerTouchOneByOne* m_touchListener = nullptr;
};
