// The practice set-up over the song list: where in the song to start (a seek bar, ±5 s, or a
// click on the bar) and whether to loop a section of 10, 20 or 30 s; START plays it.
#pragma once

#include "Classes/Game/play/PlaySetup.h"
#include "engine/core/nodes/LayerColor.h"

#include <string>

namespace engine {
class Button;
class Label;
class LayerColor;
class Touch;
} // namespace engine

// A modal dialog (its backdrop swallows touches, its focus the keys): the arrows and Return
// reach its buttons, L steps the loop, Escape or BACK closes it. Main thread only.
class PracticeLayer : public engine::LayerColor {
public:
    static constexpr const char* kName = "PracticeLayer";
    static constexpr double kStepSeconds = 5.0;
    static constexpr int kLoopChoices[] = {0, 10, 20, 30}; // seconds; 0 no loop

    // A practice of `setup`'s song (its mode and section are set here), `title` shown,
    // `songSeconds` long (0 when unknown: the bar then spans the chart's last key).
    static PracticeLayer* create(const PlaySetup& setup, const std::string& title,
                                 double songSeconds);
    bool initWith(const PlaySetup& setup, const std::string& title, double songSeconds);

    // The start moves by `seconds` (kept within the song).
    void moveStart(double seconds);
    // Puts the start at a fraction 0..1 of the song.
    void startAtFraction(double fraction);
    // The next loop length (off, 10, 20, 30 s).
    void nextLoop();
    double startSeconds() const { return m_startSeconds; }
    int loopSeconds() const { return kLoopChoices[m_loop]; }
    // The setup START plays.
    PlaySetup practiceSetup() const;
    // START: the practice's game scene.
    void start();
    void close();

protected:
    PracticeLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    void refresh();
    bool touchOnBar(engine::Touch* touch);

    PlaySetup m_setup;
    double m_songSeconds = 0;
    double m_startSeconds = 0;
    std::size_t m_loop = 0;
    engine::LayerColor* m_bar = nullptr;     // child
    engine::LayerColor* m_section = nullptr; // child of the bar
    engine::LayerColor* m_marker = nullptr;  // child of the bar
    engine::Label* m_text = nullptr;
    engine::Button* m_loopButton = nullptr;
    bool m_leaving = false;
};
