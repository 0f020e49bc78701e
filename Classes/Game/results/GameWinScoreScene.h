// The results scene after a cleared song: experience, level and total score from the play, the
// score counted up, best score, the counts of the play, and the grade letters stamped after 2 s.
#pragma once

#include "Classes/Game/results/ResultsScene.h"

#include <cstdint>
#include <string>

// Made by the song-cleared overlay (entered with a 1 s fade) after the play field saved the play
// into the player record. Node references point into its own child tree. Main thread only.
class GameWinScoreScene : public ResultsScene {
public:
    // Autoreleased, or null when set-up fails.
    static GameWinScoreScene* create();
    // Lives, gold and one step of the score count-up; stops once the score is reached.
    void update(float dt) override;

    void enterFinish() override;

    // Grade rank 0 (D) to 6 (S S S) of the last play: PlayRules::grade over its key judgements
    // (lastPlayCounts), the same rank the play reported to the score history.
    static int checkScore();

    // Stamps the letter(s) of `rank`; S letters chain one after another 0.68 s apart.
    void addScoreSp(int rank);
    // Ended: the host's back-key handler.
    void menuOverCallBack(engine::Ref* sender, engine::Widget::TouchEventType type) override;

    int getGradeLetterCount() const { return gradeLetterCount; }

protected:
    GameWinScoreScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    int32_t gradeLetterCount = 4;
};
