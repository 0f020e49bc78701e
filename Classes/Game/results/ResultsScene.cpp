// The results scenes' shared set-up, buttons and life shop.
#include "Classes/Game/results/ResultsScene.h"

#include "Classes/Game/results/OffsetHistogram.h"

#include "Classes/Game/play/CountUp.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/model/PlayRules.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_JniManage.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"

#include <cstdint>
#include <cstdio>
#include <limits>

using namespace engine;

namespace {

// Does the common work of a results visit: it builds the screen from the player record and the
// last play's summary, pays out experience, and handles the ways to leave. init calls the
// subclass's enterFinish, which is expected to go through buildScreen and then bindButtons.
// Building is not just display, since buildScreen runs checkLevel, which writes level, experience
// and total score back to the record. The numbers shown and the grade both come from
// lastPlayCounts, so they rest on the same judgements.
constexpr float kSceneFade = 0.3f;
constexpr const char* kShopName = "LifeShopLayer";
// RETRY on the button row, left of RANKS (990) as RANKS is left of EXIT (1170).
constexpr const char* kRetryImage = "r_retry.png";
constexpr const char* kRetryLight = "r_retryon.png";
constexpr float kRetryX = 810.0f;
constexpr float kButtonRowY = 52.0f;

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
    // Level 1 needs 1 * 7 * 40 = 280, level 2 needs 640 and level 5 needs 2200.
    return level * (level + 6) * 40;
}

} // namespace

namespace {
// A plain pointer that owns nothing. It is set in onEnter and cleared in onExit or, at the latest,
// in the destructor, so it does not outlive its scene.
const ResultsScene* g_current = nullptr;
} // namespace

ResultsScene::~ResultsScene() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

void ResultsScene::onEnter() {
    Scene::onEnter();
    g_current = this;
}

void ResultsScene::onExit() {
    Scene::onExit();
    // If another results scene has entered before this one leaves, the pointer is already that
    // scene's and must stay.
    if (g_current == this) {
        g_current = nullptr;
    }
}

const ResultsScene* ResultsScene::current() {
    return g_current;
}

bool ResultsScene::init() {
    if (!Scene::init()) {
        return false;
    }
    // Called here and not from the constructor, because only a fully constructed object dispatches
    // to the subclass's override.
    enterFinish();
    // A song whose audio ended before its chart: the keys it never showed were missed, and the
    // player is told why.
    if (const int never = PlayHistory::lastPlay().neverShown; never > 0) {
        MenuScreen::showTip(this, "The song ended early: " + std::to_string(never) +
                                      (never == 1 ? " key was" : " keys were") + " never shown");
    }
    MenuScreen::addKeyReleasedListener(this,
                                       [this](EventKeyboard::KeyCode key) { onKeyReleased(key); });
    MenuScreen::restartMenuTune();
    return true;
}

// Calling this twice for one play would add the play's gain to experience and total score twice,
// because checkLevel keeps no mark of having run.
Node* ResultsScene::buildScreen(const std::string& sceneFile) {
    Node* root = MenuScreen::addScreen(this, sceneFile);

    Node* levelLine = MenuScreen::bindLevelLine(
        root, [this](Ref* sender) { menuBuyLifeCallBack(sender); }, lifeIcons);
    setLifeSp(UserData::getInstance()->getLifeCount());

    // Experience, level and total score are worked out once per visit, before the level shows.
    checkLevel();
    MenuScreen::showLevel(levelLine);

    goldLabel = MenuScreen::bindGoldLabel(root);

    scoreLabel = MenuScreen::child(root, "score");
    // The starting point of the count-up: GameWinScoreScene::update reads this text back as the
    // number shown so far.
    MenuScreen::setText(scoreLabel, "0");
    MenuScreen::setNumber(MenuScreen::child(root, "highscore"),
                          UserData::getInstance()->getBestScore(songURL, songLevel));
    // Taken once, so all the labels below describe the same source even though there are two to
    // choose from.
    const Counts counts = lastPlayCounts();
    MenuScreen::setText(MenuScreen::child(root, "accuracy"), accuracyText(counts.accuracy));
    MenuScreen::setNumber(MenuScreen::child(root, "streak"), counts.longestStreak);
    MenuScreen::setNumber(MenuScreen::child(root, "perfectnum"), counts.perfect);
    MenuScreen::setNumber(MenuScreen::child(root, "nicenum"), counts.nice);
    MenuScreen::setNumber(MenuScreen::child(root, "greatnum"), counts.great);
    MenuScreen::setNumber(MenuScreen::child(root, "misskey"), counts.miss);
    MenuScreen::setNumber(MenuScreen::child(root, "earlynum"), counts.early);
    MenuScreen::setNumber(MenuScreen::child(root, "latenum"), counts.late);
    MenuScreen::setNumber(MenuScreen::child(root, "ticknum"), counts.holdTicks);
    MenuScreen::setNumber(MenuScreen::child(root, "breaknum"), counts.holdBreaks);
    MenuScreen::setNumber(MenuScreen::child(root, "storm"), UserData::getInstance()->getStormNum());
    // The play's timing in the band under the counts (x 150..1130, y 110..200).
    OffsetHistogram::addTo(root, PlayHistory::lastPlay(), Vec2(150, 110));
    return root;
}

// Picks one of two sources. The summary is richer, but it is used only if its score, chart size,
// judgement counts and storms all equal the record's; a single difference means it may belong to
// another play, and the record's plain counts are taken.
ResultsScene::Counts ResultsScene::lastPlayCounts() {
    UserData* record = UserData::getInstance();
    const PlaySummary& play = PlayHistory::lastPlay();
    // The summary is of the play in the record when every count the play saved is the same.
    const bool summaryOfRecord =
        play.score == record->getScore() && play.chartSize == record->getPixNum() &&
        play.perfect == record->getPerfectNum() && play.nice == record->getNiceNum() &&
        play.great == record->getGreatNum() && play.miss == record->getMissKeyNum() &&
        play.storms == record->getStormNum();
    Counts counts;
    if (summaryOfRecord) {
        counts.perfect = play.keyCounts.perfect;
        counts.nice = play.keyCounts.nice;
        counts.great = play.keyCounts.great;
        // Broken holds count as misses here, as they do in the record: 3 missed keys and 2 broken
        // holds show as 5.
        counts.miss = play.keyCounts.miss + play.holdBreaks;
        counts.holdTicks = play.holdTicks;
        counts.holdBreaks = play.holdBreaks;
        counts.longestStreak = play.longestStreak;
        if (play.detail) {
            using Status = play::PlaySession::KeyState::Status;
            for (const play::PlaySession::KeyState& key : play.detail->keys) {
                // Perfect hits are left out however far they were off, and an offset of exactly 0
                // counts as neither early nor late.
                if (key.status == Status::Judged && key.judgement != Judgement::Perfect) {
                    counts.early += key.offsetMs < 0 ? 1 : 0;
                    counts.late += key.offsetMs > 0 ? 1 : 0;
                }
            }
        }
    } else {
        // Ticks, breaks, early and late stay at 0 on this path, as the record gives no way to tell
        // them apart.
        counts.perfect = record->getPerfectNum();
        counts.nice = record->getNiceNum();
        counts.great = record->getGreatNum();
        counts.miss = record->getMissKeyNum();
        counts.longestStreak = play.longestStreak; // the record keeps none
    }
    // Worked out after the branch so that both sources go through the same rules.
    // GameWinScoreScene::checkScore returns this grade for the stamp.
    counts.accuracy = PlayRules::accuracy(counts.perfect, counts.nice, counts.great, counts.miss);
    counts.grade = PlayRules::grade(counts.perfect, counts.nice, counts.great, counts.miss);
    return counts;
}

void ResultsScene::bindButtons(Node* root) {
    backHighlight = MenuScreen::bindTouchButton(
        root, "Button_back", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuBackCallBack(sender, type); });
    // Goes through the virtual callback, so a subclass changes what the button does without
    // binding it again.
    exitHighlight = MenuScreen::bindTouchButton(
        root, "Button_exit", "exiton",
        [this](Ref* sender, Widget::TouchEventType type) { menuOverCallBack(sender, type); });
    listHighlight = MenuScreen::bindTouchButton(
        root, "Button_list", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuListCallBack(sender, type); });
    // Looked up by name in the tree, so addRetryButton has to run before this method, as it does
    // in GameWinScoreScene::enterFinish.
    retryHighlight = MenuScreen::bindTouchButton(
        root, "Button_retry", "retryon",
        [this](Ref* sender, Widget::TouchEventType type) { menuRetryCallBack(sender, type); });
    if (Lumo_KeyFocus* focus = MenuScreen::addKeyFocus(
            this, root,
            {"Button_back", "Button_retry", "Button_list", "Button_exit", "leveline_bg/buylife"})) {
        // The key does not pass through highlightTouch and retry makes no sound, so the click is
        // played here.
        focus->addHotKey(EventKeyboard::KeyCode::KEY_R, [this] {
            MenuScreen::playClickSound();
            retry();
        });
    }
}

void ResultsScene::addRetryButton(Node* root) {
    if (root == nullptr) {
        return;
    }
    Button* button = Button::create(kRetryImage, kRetryImage);
    if (button == nullptr) {
        return;
    }
    // This name and "retryon" below are the ones bindButtons looks for; change them in both
    // places.
    button->setName("Button_retry");
    button->setPosition(Vec2(kRetryX, kButtonRowY));
    // The pressed look is optional: without the frame the button is still added. The light is a
    // child of the button, so its position is the middle of the button in the button's own
    // coordinates, and it stays hidden until a touch shows it.
    if (Sprite* light = Sprite::createWithSpriteFrameName(kRetryLight)) {
        light->setName("retryon");
        const Size size = button->getContentSize();
        light->setPosition(size.width / 2, size.height / 2);
        light->setVisible(false);
        button->addChild(light);
    }
    root->addChild(button);
}

void ResultsScene::menuRetryCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, retryHighlight, [this] { retry(); });
}

void ResultsScene::retry() {
    if (m_retrying) {
        return; // one new play, however often R is pressed during the fade
    }
    if (UserData::getInstance()->getLifeCount() > 0 || GameSettings::freePlay()) {
        // Set before the scene is replaced and not reset, since this scene is on its way out. The
        // shop branch leaves it false, so the player can try again after getting a life.
        m_retrying = true;
        // The selection globals still hold the play that just ended.
        Director::getInstance()->replaceScene(
            TransitionFade::create(kSceneFade, GameScene::create()));
    } else if (getChildByName(kShopName) == nullptr) {
        // Reached only when no shop is open under this name, so pressing R repeatedly does not
        // stack several shops.
        if (LifeShopLayer* shop = LifeShopLayer::create()) {
            addChild(shop, 0, kShopName);
        }
    }
}

std::string ResultsScene::accuracyText(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", percent);
    return text;
}

void ResultsScene::setLifeSp(int n) {
    MenuScreen::showLives(lifeIcons, n);
}

void ResultsScene::menuBuyLifeCallBack(Ref*) {
    MenuScreen::buyLife(this);
}

void ResultsScene::menuBackCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, backHighlight, [] {
        Director::getInstance()->replaceScene(
            TransitionFade::create(kSceneFade, GameMainScene::create()));
    });
}

void ResultsScene::menuListCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, listHighlight, [this] {
        // Lives on the stack of this callback, so the pointer handed to openRanks is good only
        // until that call returns.
        PlayedSong start{PlayHistory::selectedSong(), PlayHistory::lastPlay().title};
        MenuScreen::openRanks(this, &start);
    });
}

void ResultsScene::onKeyReleased(EventKeyboard::KeyCode key) {
    if (MenuScreen::isBackKey(key)) {
        Director::getInstance()->replaceScene(StartScene::create());
    }
}

// For example, a score of 250000 with 12 misses gains (250000 - 12000) / 200 = 1190. At level 5
// with 1500 experience that makes 2690; the level needs 2200, so the player reaches level 6 with
// 490 left.
void ResultsScene::checkLevel() {
    UserData* record = UserData::getInstance();
    int64_t level = record->getLevel();
    int64_t exp = record->getEXP();
    const int64_t score = record->getScore();
    const int64_t misses = record->getMissKeyNum();

    // Each miss takes 1000 points off the score, so the gain can be negative: 4000 points with 10
    // misses give -30. The division truncates towards zero, so a shortfall under 200 points costs
    // nothing.
    const int64_t gain = clamp32((score - 1000 * misses) / 200);
    exp += gain;
    const int64_t need = levelNeed(level);
    // A single check, not a loop: from level 1 with 0 experience a gain of 1190 leads to level 2
    // with 910. That is more than the 640 level 2 needs, but the surplus stays stored until the
    // next call.
    if (exp >= need) {
        level += 1;
        exp -= need;
    } else if (exp < 0) {
        // The debt is taken from the level below: -30 at level 3 becomes level 2 with 640 - 30 =
        // 610.
        if (level > 1) {
            level -= 1;
            exp += levelNeed(level);
        }
        // Still negative at level 1, or when the debt is larger than the whole level below; the
        // rest is dropped.
        if (exp < 0) {
            exp = 0;
        }
    }
    record->setLevel(clamp32(level));
    record->setEXP(clamp32(exp));

    // The total moves by the same gain as the experience, so a poor play lowers it too. The cast
    // widens the sum before adding.
    int64_t total = static_cast<int64_t>(record->getTotalScore()) + gain;
    if (total < 0) {
        total = 0;
    }
    const int32_t stored = clamp32(total);
    record->setTotalScore(stored);
    // Sends the clamped value just stored, not the wider sum.
    Lumo_JniManage::sharedManage()->getStaticMethodWithInt_P(kLumoHostActivityClassPath,
                                                             "UpdateLeaderboards", stored);
}

std::string ResultsScene::changeDigit(int shown, int target) {
    return countUpStep(shown, target);
}
