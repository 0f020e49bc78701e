// The pause overlay: resume, restart or quit a paused play over the frozen play field.
#pragma once

#include "engine/core/nodes/LayerColor.h"

class Lumo_TouchLayer;

namespace engine {
class Label;
class Node;
class Ref;
} // namespace engine

// Made by the play field's gamePause and added to it at z-order 999. It talks back to the play
// field only through the custom event "gamepauseresume_event"; restart and quit replace the
// scene. Removes itself 0.2 s after resume; from the resume on it lets every touch through to
// the play field. Main thread only.
class PauseLayer : public engine::LayerColor {
public:
    // Autoreleased, or null when init fails.
    static PauseLayer* create();
    bool init() override;

    // "btnresume": resumes the play through "gamepauseresume_event" and closes the overlay.
    void menuContinuteCallBack(engine::Ref* sender);
    // "btnrestart": a new GameScene of the same song at once; costs no life.
    void menuBackCallBack(engine::Ref* sender);
    // "btnquit": costs a life (starting the refill clock from 5 lives) and fades to the song list.
    void menuQuietCallBack(engine::Ref* sender);

    // Fades the overlay out over 0.2 s, then quite(). `panel` is the panel of the pressed button.
    void quiteAtion(engine::Node* panel);
    // Removes the overlay from its parent.
    void quite();

protected:
    PauseLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    // The keyboard: a focus over the three buttons with Escape, Space, R and Q.
    void addKeys(engine::Node* panel);
    // Restart and quit: clears the record's pause flag and stops the paused song.
    void leavePausedPlay();
    // F8 and F9: the paused song's own offset down or up by 5 ms (0: shown only).
    void stepSongOffset(int direction);

    engine::Node* m_keys = nullptr;         // child, until resume
    Lumo_TouchLayer* m_backdrop = nullptr;  // child
    bool m_closing = false;                 // resumed, fading out
    engine::Label* m_offsetLabel = nullptr; // child
};
