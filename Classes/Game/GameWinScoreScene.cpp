// The win results scene.
#include "Classes/Game/GameWinScoreScene.h"

#include "Classes/Game/MenuScreen.h"
#include "Classes/Game/UserData.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_JniManage.h"
#include "engine/core/Actions.h"
#include "engine/ui/nodes/Sprite.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace engine;

namespace {

constexpr float kGradeDelay = 2.0f;
constexpr float kStampTime = 0.08f;
constexpr float kLetterGap = 0.6f;
constexpr float kLetterX = 665.0f;
constexpr float kLetterStartY = 453.0f;
constexpr float kLetterEndY = 423.0f;
constexpr float kLetterStartScale = 2.5f;
constexpr int kFirstSRank = 4;

// Record values are 32-bit; the sums are worked out wider and brought back into range, so a
// damaged record cannot overflow them.
int32_t clamp32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Experience level L needs to reach level L + 1.
int64_t levelNeed(int64_t level) {
    return level * (level + 6) * 40;
}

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
    UserData* record = UserData::getInstance();
    Node* root = buildScreen("GameWinScoreLayer.csb");
    MenuScreen::setNumber(MenuScreen::child(root, "misskey"), record->getMissKeyNum());
    MenuScreen::setNumber(MenuScreen::child(root, "storm"), record->getStormNum());

    bindButtons(root);

    gradeLetterCount = kFirstSRank;
    runAction(Sequence::create(DelayTime::create(kGradeDelay),
                               CallFunc::create([this] { addScoreSp(checkScore()); })));
    scheduleUpdate();
}

void GameWinScoreScene::checkLevel() {
    UserData* record = UserData::getInstance();
    int64_t level = record->getLevel();
    int64_t exp = record->getEXP();
    const int64_t score = record->getScore();
    const int64_t misses = record->getMissKeyNum();

    const int64_t gain = clamp32((score - 1000 * misses) / 200);
    exp += gain;
    const int64_t need = levelNeed(level);
    if (exp >= need) {
        level += 1;
        exp -= need;
    } else if (exp < 0) {
        if (level > 1) {
            level -= 1;
            exp += levelNeed(level);
        }
        if (exp < 0) {
            exp = 0;
        }
    }
    record->setLevel(clamp32(level));
    record->setEXP(clamp32(exp));

    int64_t total = static_cast<int64_t>(record->getTotalScore()) + gain;
    if (total < 0) {
        total = 0;
    }
    const int32_t stored = clamp32(total);
    record->setTotalScore(stored);
    Lumo_JniManage::sharedManage()->getStaticMethodWithInt_P(kLumoHostActivityClassPath,
                                                             "UpdateLeaderboards", stored);
}

int GameWinScoreScene::gradeRank(int chartSize, int perfect, int nice, int great) {
    const int64_t p = chartSize;
    if (perfect >= p) {
        return 6;
    }
    if (perfect >= p / 2 && nice >= p / 2) {
        return 5;
    }
    if (perfect >= p / 2 && nice >= p / 4 && great >= p / 4) {
        return 4;
    }
    if (perfect >= (3 * p) / 5 && nice >= (2 * p) / 5) {
        return 3;
    }
    if (perfect >= (3 * p) / 5 && nice >= p / 5 && great >= p / 5) {
        return 2;
    }
    if (perfect >= (2 * p) / 5 && nice >= (3 * p) / 10) {
        return 1;
    }
    return 0;
}

int GameWinScoreScene::checkScore() {
    UserData* record = UserData::getInstance();
    return gradeRank(record->getPixNum(), record->getPerfectNum(), record->getNiceNum(),
                     record->getGreatNum());
}

std::string GameWinScoreScene::changeDigit(int shown, int target) {
    const int64_t d = static_cast<int64_t>(target) - shown;
    int64_t result;
    if (d > 10 || d < -10) {
        result = shown + d / 10;
    } else if (d >= 3) {
        result = shown + 1;
    } else if (d <= -3) {
        result = shown - 1;
    } else {
        result = target;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", clamp32(result));
    return text;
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
    if (rank < gradeLetterCount) {
        return; // every S of the rank is stamped
    }
    const float w = letter->getContentSize().width;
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
    MenuScreen::setText(scoreLabel, changeDigit(MenuScreen::numberOf(scoreLabel), score));
    if (MenuScreen::numberOf(scoreLabel) >= score || scoreLabel == nullptr) {
        unscheduleUpdate();
    }
}

void GameWinScoreScene::menuOverCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, exitHighlight, [] { MenuScreen::callHost("KeyBackClick"); });
}
