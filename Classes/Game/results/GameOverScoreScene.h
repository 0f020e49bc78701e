// The results scene after a failed song: experience, level and total score from the play, the
// score counted up, and the judgement counts; its retry button replays the same song.
#pragma once

#include "Classes/Game/results/ResultsScene.h"

// Made by the game-over overlay (entered with a 1 s fade) after the play field took a life and
// saved the play. The retry reuses the selection globals of the play that just ended. Node
// references point into its own child tree. Main thread only.
class GameOverScoreScene : public ResultsScene {
public:
    // Autoreleased, or null when set-up fails.
    static GameOverScoreScene* create();
    // Lives, gold and one step of the score count-up, every frame for the scene's whole life.
    void update(float dt) override;

    void enterFinish() override;

    // Retry: a new play of the same song with a life left, else the life shop.
    void menuOverCallBack(engine::Ref* sender, engine::Widget::TouchEventType type) override;

protected:
    GameOverScoreScene() = default;
    ENGINE_ALLOW_CREATE;
};
