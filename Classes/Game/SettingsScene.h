// The settings screen, reached from the title: free play, no fail, volumes, audio offset,
// fullscreen and the hit-error bar, and CALIBRATE for the audio offset.
#pragma once

#include "Classes/Game/GameSettings.h"
#include "engine/core/nodes/Scene.h"

#include <string>
#include <vector>

namespace engine {
class Button;
}
class CalibrationLayer;
class Lumo_KeyFocus;

// Every change is put in force and saved at once. A row's button steps its value up (numbers
// wrap from the top back to the bottom; switches flip); the − and + beside a number step it
// down and up. Arrows move the highlight, Return presses, the back key or "BACK" returns to
// the title. Main thread only.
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
        RowCount
    };

    static SettingsScene* create();
    bool init() override;

    // One step of `row` up (+1) or down (-1), applied and saved.
    void step(Row row, int direction);
    // The text a row shows, e.g. "Music volume   80 %".
    std::string rowText(Row row) const;
    const GameSettings& settings() const { return m_settings; }
    engine::Button* rowButton(Row row) const { return m_rows[row]; }
    void menuBackCallBack();
    // The calibration overlay (CALIBRATE, or C); Apply there stores and applies its offset.
    CalibrationLayer* openCalibration();

protected:
    SettingsScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    void refresh();

    GameSettings m_settings;
    engine::Button* m_rows[RowCount] = {}; // children
    bool m_leaving = false;
};
