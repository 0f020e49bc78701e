// The win results scene.
#include "Classes/Game/results/GameWinScoreScene.h"

#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/record/UserData.h"
#include "engine/core/actions/Actions.h"
#include "engine/ui/nodes/Sprite.h"

#include <cstdint>

using namespace engine;

namespace {

// Fills the win results and brings them to life in two independent strands. enterFinish, run from
// ResultsScene::init, builds the screen and puts RETRY on it before the buttons are bound, then
// starts both. One strand is update, which moves the score label a step per frame until it reaches
// the record's score. The other waits two seconds and stamps the grade: one letter for D to A, or
// a chain of S letters in which addScoreSp calls itself again through an action.
constexpr float kGradeDelay = 2.0f;
constexpr float kStampTime = 0.08f;
constexpr float kLetterGap = 0.6f;
constexpr float kLetterX = 665.0f;
constexpr float kLetterStartY = 453.0f;
constexpr float kLetterEndY = 423.0f;
constexpr float kLetterStartScale = 2.5f;
// Ranks from here up are drawn as S letters: 4 is one, 5 is two, 6 is three.
constexpr int kFirstSRank = 4;

const char* letterFrame(int rank) {
    switch (rank) {
    case 1:
        return "c.png";
    case 2:
        return "b.png";
    case 3:
        return "a.png";
    case 4:
    case 5:
    case 6:
        return "s.png";
    default:
        return "d.png";
    }
}

// The stamp: fade in, shrink from 2.5 to 1 and drop 30 points, together over 0.08 s.
FiniteTimeAction* stamp(float x) {
    return Spawn::create(FadeIn::create(kStampTime), ScaleTo::create(kStampTime, 1.0f),
                         EaseSineOut::create(MoveTo::create(kStampTime, Vec2(x, kLetterEndY))));
}

} // namespace

GameWinScoreScene* GameWinScoreScene::create() {
    return createAndInit<GameWinScoreScene>();
}

void GameWinScoreScene::enterFinish() {
    Node* root = buildScreen("GameWinScoreLayer.csb");
    addRetryButton(root);
    bindButtons(root);

    // Holds the rank whose S comes next, so it must start at the first S rank before the chain
    // runs.
    gradeLetterCount = kFirstSRank;
    runAction(Sequence::create(DelayTime::create(kGradeDelay),
                               CallFunc::create([this] { addScoreSp(checkScore()); })));
    scheduleUpdate();
}

int GameWinScoreScene::checkScore() {
    return lastPlayCounts().grade;
}

void GameWinScoreScene::addScoreSp(int rank) {
    Sprite* letter = Sprite::createWithSpriteFrameName(letterFrame(rank));
    if (letter == nullptr) {
        return; // the grade frames are missing from the sheets (logged by the sprite)
    }
    if (rank < kFirstSRank) {
        letter->setPosition(kLetterX, kLetterStartY);
        letter->setOpacity(0);
        letter->setScale(kLetterStartScale);
        addChild(letter);
        letter->runAction(stamp(kLetterX));
        return;
    }
    // Ends the chain. For rank 5 the counter goes 4 (stamp), 5 (stamp), 6 (stop), which gives two
    // letters.
    if (rank < gradeLetterCount) {
        return; // every S of the rank is stamped
    }
    const float w = letter->getContentSize().width;
    // The S letters stand side by side: counter 4 gives 665 - w, 5 gives 665 and 6 gives 665 + w.
    const float x = kLetterX - w + static_cast<float>(gradeLetterCount - kFirstSRank) * w;
    letter->setPosition(x, kLetterStartY);
    letter->setOpacity(0);
    letter->setScale(kLetterStartScale);
    addChild(letter);
    letter->runAction(
        Sequence::create(stamp(x), DelayTime::create(kLetterGap), CallFunc::create([this] {
                             ++gradeLetterCount;
                             addScoreSp(checkScore());
                         })));
}

void GameWinScoreScene::update(float) {
    UserData* record = UserData::getInstance();
    setLifeSp(record->getLifeCount());
    MenuScreen::setNumber(goldLabel, record->getGold());
    const int score = record->getScore();
    // The label's own text is the state of the count-up: each frame reads the shown number back
    // and writes the next one.
    MenuScreen::setText(scoreLabel, changeDigit(MenuScreen::numberOf(scoreLabel), score));
    if (MenuScreen::numberOf(scoreLabel) >= score || scoreLabel == nullptr) {
        unscheduleUpdate();
    }
}

void GameWinScoreScene::menuOverCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, exitHighlight, [] { MenuScreen::callHost("KeyBackClick"); });
}
