// The play field: set-up, spawning, judgement, holds, display, bars, pause and end of play.
#include "Classes/Game/play/Game4KeyLayer.h"

#include "Classes/Game/app/ChangerLayer.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/play/CountUp.h"
#include "Classes/Game/play/GameOverLayer.h"
#include "Classes/Game/play/GameWinLayer.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_Random.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/Touch.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/armature/Armature.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/SceneFileLoader.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace engine;

namespace {

constexpr const char* kPauseEvent = "gamepause_event";
constexpr const char* kResumeEvent = "gamepauseresume_event";
constexpr const char* kPraiseName = "Praise";
constexpr const char* kFingerName = "finger";
constexpr int kOverlayZ = 999;
constexpr int kEffectZ = 100;
constexpr int kPanelZ = 50; // above the keys (0), below effects and pictures
constexpr float kHoldStep = 0.15f;
constexpr float kHoldBodyScale = 1.2f; // a body's scale at the end of its growth
const Vec2 kReleased(-1.0f, -1.0f);

constexpr int tapTag(int lane) {
    return 100 + 10 * lane;
}
constexpr int headTag(int lane) {
    return 200 + 10 * lane;
}
constexpr int bodyTag(int lane) {
    return 300 + 10 * lane;
}
constexpr int heldBodyTag(int lane) {
    return 400 + 10 * lane;
}
constexpr int glowTag(int lane) {
    return 500 + 10 * lane;
}
constexpr int fingerTag(int touchId) {
    return touchId + 1000;
}

std::string laneFrame(const char* pattern, int lane) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, lane);
    return name;
}

std::string formatInt(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// An armature of an exported animation file, playing its "play" animation as the file says.
Armature* makeEffect(const char* file, const char* armature) {
    ArmatureDataManager::getInstance()->addArmatureFileInfo(file);
    Armature* effect = Armature::create(armature);
    if (effect) {
        effect->getAnimation()->play("play");
    }
    return effect;
}

// Seconds from the host to whole milliseconds, truncated. A value no int can hold (a broken host
// clock, NaN) is clamped instead of overflowing the conversion.
int wholeMs(double seconds) {
    const double ms = seconds * 1000;
    if (!(ms > INT32_MIN)) {
        return ms > 0 ? INT32_MAX : (ms < 0 ? INT32_MIN : 0);
    }
    return ms < INT32_MAX ? static_cast<int>(ms) : INT32_MAX;
}

template <class T>
void eraseFromList(std::vector<RefPtr<T>>& list, const Node* node) {
    auto it = std::find_if(list.begin(), list.end(),
                           [node](const RefPtr<T>& entry) { return entry.get() == node; });
    if (it != list.end()) {
        list.erase(it);
    }
}

} // namespace

Game4KeyLayer* Game4KeyLayer::create() {
    return createAndInit<Game4KeyLayer>();
}

Game4KeyLayer::~Game4KeyLayer() = default;

// --- Set-up and lifecycle ------------------------------------------------------------------

bool Game4KeyLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    visibleSize = Director::getInstance()->getVisibleSize();

    if (ChangerLayer* curtain = ChangerLayer::create()) {
        addChild(curtain, 100);
    }
    if (Sprite* background = Sprite::create("bg.jpg")) {
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(0, 0);
        addChild(background);
    }
    Node* root = SceneFileLoader::createNode("Game4KeyLayer.csb");
    if (root) {
        root->setContentSize(visibleSize);
        SceneFileLoader::doLayout(root);
        addChild(root);
    } else {
        root = Node::create(); // an empty stand-in keeps every look-up below null-safe
    }

    laneStart = {Vec2(), Vec2(571.58f, 775.82f), Vec2(610.92f, 775.82f), Vec2(660.52f, 775.82f),
                 Vec2(704.64f, 775.82f)};
    laneEnd = {Vec2(), Vec2(129.31f, -36.36f), Vec2(475.72f, -36.36f), Vec2(804.42f, -36.36f),
               Vec2(1146.88f, -36.36f)};

    for (int lane = 1; lane <= kLanes; ++lane) {
        hitKey[lane] = root->getChildByName(laneFrame("key_%d_black", lane));
    }
    keyboard = root->getChildByName("keyboradbg");
    if (keyboard) {
        keyboardHome = keyboard->getPosition();
        for (int lane = 1; lane <= kLanes; ++lane) {
            laneButton[lane] =
                dynamic_cast<Sprite*>(keyboard->getChildByName(laneFrame("key_gray_%d", lane)));
        }
    }

    laneBox = {Rect(), Rect(0, 0, 350, 200), Rect(350, 0, 300, 200), Rect(640, 0, 260, 200),
               Rect(900, 0, 380, 200)};
    if (hitKey[1]) {
        hitBand = hitKey[1]->getBoundingBox();
    }
    if (GameSettings::load().hitErrorBar) {
        addHitErrorBar();
    }

    auto child = [](Node* parent, const char* name) {
        return parent ? parent->getChildByName(name) : nullptr;
    };
    lifeBar = dynamic_cast<LoadingBar*>(
        child(child(root->getChildByName("hp_bg"), "lifeprobg"), "lifeprogress"));
    powerBar =
        dynamic_cast<LoadingBar*>(child(root->getChildByName("energy_Bg"), "energy_process"));
    musicBar =
        dynamic_cast<LoadingBar*>(child(root->getChildByName("musicPressbg"), "musicprogress"));
    for (LoadingBar* bar : {lifeBar, powerBar, musicBar}) {
        if (bar) {
            bar->setPercent(0);
        }
    }
    if (auto* level = dynamic_cast<TextBMFont*>(child(root->getChildByName("hp_bg"), "levelnum"))) {
        level->setString(formatInt(UserData::getInstance()->getLevel()));
    }
    Node* scoreBackground = root->getChildByName("scorebg");
    scoreLabel = dynamic_cast<TextBMFont*>(child(scoreBackground, "score"));
    if (scoreLabel) {
        scoreLabel->setString(formatInt(0));
    }
    if (auto* pauseButton = dynamic_cast<Button*>(child(scoreBackground, "pausebt"))) {
        pauseButton->addClickEventListener([this](Ref* sender) { menuPauseCallBack(sender); });
    }
    stormMarkOn = {root->getChildByName("oraright_1"), root->getChildByName("oraright_2")};
    stormMarkOff = {root->getChildByName("blueright_1"), root->getChildByName("blueright_2")};
    // The panels over the lanes (life, power, song progress, score, storm markers) are drawn
    // above the falling keys, which are children of this layer and start at its top edge.
    for (const char* name : {"hp_bg", "energy_Bg", "musicPressbg", "scorebg", "blueright_1",
                             "blueright_2", "oraright_1", "oraright_2"}) {
        if (Node* panel = root->getChildByName(name)) {
            RefPtr<Node> keep(panel);
            root->removeChild(panel, false);
            panel->setPosition(root->getNodeToParentTransform().apply(panel->getPosition()));
            addChild(panel, kPanelZ);
        }
    }

    m_touchListener = EventListenerTouchAllAtOnce::create();
    m_touchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesBegan(t, e);
    };
    m_touchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesMoved(t, e);
    };
    m_touchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesEnded(t, e);
    };
    m_touchListener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(m_touchListener.get(), this);

    // Escape and Space pause, as the pause button does. The listener is paused with the layer,
    // and the pause overlay takes the keys while it is open.
    EventListenerKeyboard* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode key, Event*) {
        if (!m_ended && (key == EventKeyboard::KeyCode::KEY_ESCAPE ||
                         key == EventKeyboard::KeyCode::KEY_SPACE)) {
            menuPauseCallBack(nullptr);
        }
    };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, this);

    if (gameMode == 1 || gameMode == 0) {
        MusicFileProcess* source = MusicFileProcess::getInstance();
        if (gameMode == 1) {
            source->process(songURL, songLevel);
        } else {
            source->processBuiltin(builtinIndex, songLevel);
        }
        chart = source->getKeyTimeSpectrumVec();
        nextEntry = 0;
        chartSize = static_cast<int>(chart.size());
    }
    if (chart.empty()) {
        engine::log("error!!!!1");
        return true;
    }
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { gameBegin(); })));
    return true;
}

void Game4KeyLayer::onEnter() {
    Layer::onEnter();
    EventDispatcher& dispatcher = getEventDispatcher();
    dispatcher.addCustomEventListener(kPauseEvent, [this](EventCustom* e) { gamePause(e); });
    dispatcher.addCustomEventListener(kResumeEvent, [this](EventCustom* e) { gamePauseResume(e); });
}

void Game4KeyLayer::onExit() {
    Layer::onExit();
    EventDispatcher& dispatcher = getEventDispatcher();
    dispatcher.removeCustomEventListeners(kPauseEvent);
    dispatcher.removeCustomEventListeners(kResumeEvent);
}

// --- Per-frame step and spawning -----------------------------------------------------------

void Game4KeyLayer::update(float) {
    rules.nextFrame();
    const int curMs = wholeMs(Lumo_MusicManager::getMusicCurTimes());
    const int totalMs = wholeMs(Lumo_MusicManager::getMusicTimes());

    if (nextEntry < chart.size()) {
        const MusicTimeKey& entry = chart[nextEntry];
        const float spawnAt =
            static_cast<float>(entry.time) - fallTime * 1000.0f - static_cast<float>(spawnOffsetMs);
        if (static_cast<float>(curMs) >= spawnAt) {
            const MusicTimeKey due = entry;
            ++nextEntry;
            if (spawnAt > 0) {
                creatKeySp(due);
            }
        }
    }

    if (scoreLabel) {
        scoreLabel->setString(changeDigit(std::atoi(scoreLabel->getString().c_str()), score));
    }
    if (curMs > 0) {
        setMusicProgress(static_cast<float>(static_cast<double>(curMs) / totalMs * 100));
    }
    setLifeProgress(static_cast<float>(life));
    if (m_ended) {
        // Lost on this frame: the win check must not end the play a second time.
        return;
    }
    if (checkGameWin()) {
        if (m_noFailed) {
            gameOver();
        } else {
            gameWin();
        }
    }
}

void Game4KeyLayer::creatKeySp(MusicTimeKey entry) {
    checkKeyEable();
    int lane = Lumo_Random::getInstance()->random(1, 4);
    if (freeLanes[lane] == 0) {
        lane = 0;
        for (int candidate = 1; candidate <= kLanes; ++candidate) {
            if (freeLanes[candidate] != 0) {
                lane = candidate;
                break;
            }
        }
        if (lane == 0) {
            return; // every lane is busy: the entry is dropped
        }
    }
    switch (lane) {
    case 1:
        creatKey1Sp(entry);
        break;
    case 2:
        creatKey2Sp(entry);
        break;
    case 3:
        creatKey3Sp(entry);
        break;
    default:
        creatKey4Sp(entry);
        break;
    }
}

void Game4KeyLayer::creatKey1Sp(MusicTimeKey entry) {
    creatLaneKeySp(1, entry);
}
void Game4KeyLayer::creatKey2Sp(MusicTimeKey entry) {
    creatLaneKeySp(2, entry);
}
void Game4KeyLayer::creatKey3Sp(MusicTimeKey entry) {
    creatLaneKeySp(3, entry);
}
void Game4KeyLayer::creatKey4Sp(MusicTimeKey entry) {
    creatLaneKeySp(4, entry);
}

Sprite* Game4KeyLayer::makeFallingKey(int lane, int tag) {
    Sprite* key = Sprite::createWithSpriteFrameName(laneFrame("key_%d.png", lane));
    if (!key) {
        return nullptr;
    }
    key->setPosition(laneStart[lane]);
    key->setScale(0);
    addChild(key);
    key->runAction(Sequence::create(
        Spawn::create(MoveTo::create(fallTime, laneEnd[lane]), ScaleTo::create(fallTime, 1.2f)),
        CallFuncN::create([this](Node* node) { removeKeyMiss(node); })));
    key->setTag(tag);
    laneKeys[lane].emplace_back(key);
    return key;
}

void Game4KeyLayer::creatLaneKeySp(int lane, const MusicTimeKey& entry) {
    if (entry.keyType >= 1 && entry.keyType <= 3) {
        makeFallingKey(lane, tapTag(lane));
        return;
    }
    if (entry.keyType != 4) {
        return;
    }
    const Vec2 start = laneStart[lane];
    const Vec2 end = laneEnd[lane];
    const float holdLength = entry.holdLength;

    if (Scale9Sprite* body = Scale9Sprite::createWithSpriteFrameName("lenth.png")) {
        body->setContentSize(Size(20, holdLength));
        body->setAnchorPoint(Vec2(0.5f, 0));
        addChild(body);
        body->setPosition(start);
        const float dx = start.x - end.x;
        const float dy = start.y - 60 - end.y;
        body->setRotation(std::atan2(dx, dy) * 57.29578f);
        body->setScale(0);
        body->setTag(bodyTag(lane));
        laneHoldBodies[lane].emplace_back(body);

        if (Sprite* cap = Sprite::createWithSpriteFrameName("heard.png")) {
            cap->setPosition(body->getContentSize().width / 2, body->getContentSize().height);
            body->addChild(cap);
        }

        // The body ends its move when its drawn upper end (scale 1.2, rotated) reaches the lane
        // end, below the screen.
        const float slope = (start.y - end.y) / (start.x - end.x);
        Vec2 target;
        target.y = end.y - holdLength * kHoldBodyScale * std::cos(std::atan2(dx, dy));
        target.x = start.x - (start.y - target.y) / slope;
        const float duration = target.distance(start) / start.distance(end) * fallTime;
        body->runAction(Sequence::create(Spawn::create(MoveTo::create(duration, target),
                                                       ScaleTo::create(fallTime, kHoldBodyScale)),
                                         CallFuncN::create([this, lane](Node* node) {
                                             RefPtr<Node> keep(node);
                                             eraseFromList(laneHoldBodies[lane], node);
                                             node->removeFromParent();
                                         })));
    }
    makeFallingKey(lane, headTag(lane));
}

void Game4KeyLayer::checkKeyEable() {
    freeLanes.fill(0);
    if (checkKey1Eable()) {
        freeLanes[1] = 1;
    }
    if (checkKey2Eable()) {
        freeLanes[2] = 2;
    }
    if (checkKey3Eable()) {
        freeLanes[3] = 3;
    }
    if (checkKey4Eable()) {
        freeLanes[4] = 4;
    }
}

bool Game4KeyLayer::checkKey1Eable() {
    return checkLaneEable(1);
}
bool Game4KeyLayer::checkKey2Eable() {
    return checkLaneEable(2);
}
bool Game4KeyLayer::checkKey3Eable() {
    return checkLaneEable(3);
}
bool Game4KeyLayer::checkKey4Eable() {
    return checkLaneEable(4);
}

bool Game4KeyLayer::checkLaneEable(int lane) {
    const double limit = static_cast<double>(visibleSize.height) * 0.85;
    bool free = true;
    for (const auto& key : laneKeys[lane]) {
        if (static_cast<double>(key->getPositionY()) > limit) {
            free = false;
        }
    }
    for (const auto& body : laneHoldBodies[lane]) {
        if (static_cast<double>(body->getPositionY()) +
                static_cast<double>(body->getContentSize().height) >
            limit) {
            free = false;
        }
    }
    laneFree[lane] = free;
    return free;
}

float Game4KeyLayer::drawnTopY(const Node* body) {
    const Size size = body->getContentSize();
    return body->getNodeToParentTransform().apply(Vec2(size.width / 2, size.height)).y;
}

int Game4KeyLayer::laneOfKeyTag(int tag) {
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (tag == tapTag(lane) || tag == headTag(lane)) {
            return lane;
        }
    }
    return 0;
}

void Game4KeyLayer::removeKeyMiss(Node* node) {
    if (!node) {
        return;
    }
    RefPtr<Node> keep(node);
    node->removeFromParent();
    showCombo(Judgement::Miss);
    const int lane = laneOfKeyTag(node->getTag());
    if (lane == 0) {
        return;
    }
    eraseFromList(laneKeys[lane], node);
    if (node->getTag() == headTag(lane)) {
        laneTouchPoint[lane] = kReleased;
        if (auto* body = dynamic_cast<Scale9Sprite*>(getChildByTag(bodyTag(lane)))) {
            body->setState(Scale9Sprite::State::GRAY);
        }
    }
}

// --- Touches and judgement -----------------------------------------------------------------

int Game4KeyLayer::containsTouchLocation(Touch* touch) const {
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (laneBox[lane].containsPoint(point)) {
            return lane;
        }
    }
    return 0;
}

void Game4KeyLayer::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        const Vec2 location = convertToNodeSpace(touch->getLocation());
        const int lane = containsTouchLocation(touch);
        if (lane == 0) {
            return; // the rest of this event is not handled
        }
        if (laneButton[lane]) {
            laneButton[lane]->setSpriteFrame(laneFrame("key_right_%d.png", lane));
        }
        m_pressedLanes.emplace_back(touch, lane);
        if (!laneKeys[lane].empty()) {
            laneTouchPoint[lane] = location;
            RefPtr<Sprite> oldest = oldestJudgeableKey(lane);
            showCombo(checkScore(oldest.get(), touch));
        }
    }
}

void Game4KeyLayer::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        const Vec2 location = convertToNodeSpace(touch->getLocation());
        if (Node* effect = clickEffectOf(touch->getID())) {
            effect->setPosition(location);
        }
        for (int lane = 1; lane <= kLanes; ++lane) {
            if (laneHoldTouchId[lane] == touch->getID()) {
                laneTouchPoint[lane] = location;
                break;
            }
        }
    }
}

void Game4KeyLayer::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        std::erase_if(m_pressedLanes, [touch](const auto& pressed) {
            return pressed.first->getID() == touch->getID();
        });
    }
    showPressedLanes();
    for (Touch* touch : touches) {
        // A hit effect ends by itself; only the click effect follows the finger and goes with it.
        if (Node* effect = clickEffectOf(touch->getID())) {
            effect->removeFromParent();
        }
        const int lane = containsTouchLocation(touch);
        if (lane != 0) {
            if (Node* glow = getChildByTag(glowTag(lane))) {
                glow->removeFromParent();
                laneTouchPoint[lane] = kReleased;
            }
        }
    }
}

void Game4KeyLayer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* touch : touches) {
        engine::log("canceID =  %d", touch->getID());
    }
    onTouchesEnded(touches, event);
}

Sprite* Game4KeyLayer::oldestJudgeableKey(int lane) const {
    // A key that fell below every window can no longer be judged; it falls on to its lane end
    // and must not take the touch meant for the key behind it.
    for (const auto& key : laneKeys[lane]) {
        if (!PlayRules::pastWindows(key->getPositionY(), key->getContentSize().height,
                                    hitBand.getMinY())) {
            return key.get();
        }
    }
    return laneKeys[lane].empty() ? nullptr : laneKeys[lane].front().get();
}

int Game4KeyLayer::checkScore(Sprite* key, Touch* touch) {
    if (!key) {
        return 0;
    }
    const Judgement judgement = PlayRules::judge(key->getPositionY(), key->getContentSize().height,
                                                 hitBand.getMinY(), hitBand.getMaxY());
    if (judgement == Judgement::None) {
        touchesEffect(1, touch, convertToNodeSpace(touch->getLocation()));
        return 0;
    }
    RefPtr<Sprite> keep(key);
    const int lane = laneOfKeyTag(key->getTag());
    if (lane != 0 && key->getTag() == tapTag(lane)) {
        touchesEffect(stormActive ? 3 : 2, touch, key->getPosition());
    }
    markHitError(key->getPositionY(), judgement);
    keyLeghtTouch(key, touch);
    removeKey(key);
    return codeOf(judgement);
}

void Game4KeyLayer::addHitErrorBar() {
    // A thin bar under the hit line, one point per ms, ±150 ms, with a tick at "on time".
    hitErrorBar = Node::create();
    hitErrorBar->setName("hitErrorBar");
    hitErrorBar->setPosition(640, hitBand.getMinY() - 12);
    hitErrorBar->addChild(LayerColor::create(Color4B(255, 255, 255, 70), 300, 4));
    hitErrorBar->getChildren().back()->setPosition(-150, -2);
    hitErrorBar->addChild(LayerColor::create(Color4B(255, 255, 255, 200), 2, 14));
    hitErrorBar->getChildren().back()->setPosition(-1, -7);
    addChild(hitErrorBar, 50);
}

float Game4KeyLayer::hitErrorMs(float keyY) const {
    // Keys fall at a steady pace from lane start to lane end in fallTime, so a key still above
    // the band's centre is early by the time it needs to get there.
    const float span = laneStart[1].y - laneEnd[1].y;
    if (span <= 0) {
        return 0;
    }
    return -(keyY - hitBand.getMidY()) / span * fallTime * 1000.0f;
}

void Game4KeyLayer::markHitError(float keyY, Judgement judgement) {
    if (hitErrorBar == nullptr) {
        return;
    }
    const Color4B colour = judgement == Judgement::Perfect ? Color4B(255, 210, 90, 255)
                           : judgement == Judgement::Nice  ? Color4B(48, 224, 255, 255)
                                                           : Color4B(255, 60, 172, 255);
    LayerColor* mark = LayerColor::create(colour, 3, 12);
    mark->setName("hitErrorMark");
    mark->setPosition(std::clamp(hitErrorMs(keyY), -150.0f, 150.0f) - 1.5f, -6);
    mark->runAction(Sequence::create(FadeOut::create(1.5f), RemoveSelf::create()));
    hitErrorBar->addChild(mark);
}

void Game4KeyLayer::showCombo(Judgement judgement) {
    if (judgement == Judgement::None) {
        return;
    }
    if (Node* previous = getChildByName(kPraiseName)) {
        previous->removeFromParent();
    }
    rules.record(judgement);

    Node* picture = nullptr;
    switch (judgement) {
    case Judgement::Perfect:
        picture = makeEffect("effect/perfect/perfect.ExportJson", "perfect");
        break;
    case Judgement::Nice:
        picture = Sprite::createWithSpriteFrameName("nice.png");
        break;
    case Judgement::Great:
        picture = Sprite::createWithSpriteFrameName("great.png");
        break;
    default:
        picture = Sprite::createWithSpriteFrameName("miss.png");
        break;
    }
    if (picture) {
        const Vec2 at(visibleSize.width / 2, visibleSize.height / 1.5f);
        picture->setPosition(at);
        addChild(picture, kEffectZ, kPraiseName);
        picture->setScale(0.1f);
        picture->setOpacity(0);
        picture->runAction(
            Sequence::create(Spawn::create(MoveTo::create(0.1f, at + Vec2(0, 10)),
                                           FadeIn::create(0.1f), ScaleTo::create(0.1f, 1.0f)),
                             FadeTo::create(0.3f, 100), RemoveSelf::create()));

        if (judgement != Judgement::Miss) {
            static constexpr const char* kDigitMaps[] = {
                "", "digit/perfectdigit.png", "digit/nicedigit.png", "digit/greatdigit.png"};
            const bool perfect = judgement == Judgement::Perfect;
            const Vec2 offset =
                perfect ? Vec2(0, -90) : Vec2(picture->getContentSize().width / 2, -80);
            const float rise = perfect ? 20.0f : 25.0f;
            if (TextAtlas* number = TextAtlas::create(formatInt(rules.streak(judgement)),
                                                      kDigitMaps[codeOf(judgement)], 61, 56, ".")) {
                number->setPosition(offset);
                number->runAction(MoveTo::create(0.15f, offset + Vec2(0, rise)));
                picture->addChild(number);
            }
        }
    }
    if (judgement == Judgement::Miss) {
        shakeAtion(keyboard);
    }
}

void Game4KeyLayer::touchesEffect(int kind, Touch* touch, const Vec2& position) {
    Armature* effect = nullptr;
    switch (kind) {
    case 1:
        effect = makeEffect("effect/click/click.ExportJson", "click");
        break;
    case 2:
        effect = makeEffect("effect/green_glow/green_glow.ExportJson", "green_glow");
        break;
    case 3:
        effect = makeEffect("effect/electricize/electricize.ExportJson", "electricize");
        break;
    default:
        return;
    }
    if (!effect) {
        return;
    }
    if (kind == 2) {
        effect->setOpacity(100);
        effect->runAction(
            Sequence::create(Spawn::create(FadeIn::create(0.1f), ScaleTo::create(0.1f, 1.1f)),
                             FadeOut::create(0.1f), RemoveSelf::create()));
    } else if (kind == 3) {
        effect->setScale(0.5f);
        effect->runAction(
            Sequence::create(Spawn::create(FadeIn::create(0.1f), ScaleTo::create(0.1f, 1.0f)),
                             RemoveSelf::create()));
    }
    effect->setPosition(position);
    effect->setTag(fingerTag(touch->getID()));
    addChild(effect, kEffectZ, kFingerName);
}

void Game4KeyLayer::removeKey(Sprite* key) {
    if (!key) {
        return;
    }
    key->stopAllActions();
    key->runAction(Sequence::create(
        Spawn::create(FadeOut::create(0.1f), ScaleTo::create(0.1f, 0.2f)), RemoveSelf::create()));
    const int lane = laneOfKeyTag(key->getTag());
    if (lane != 0) {
        eraseFromList(laneKeys[lane], key);
    }
}

void Game4KeyLayer::showPressedLanes() {
    resetKeyState();
    for (const auto& [touch, lane] : m_pressedLanes) {
        if (laneButton[lane]) {
            laneButton[lane]->setSpriteFrame(laneFrame("key_right_%d.png", lane));
        }
    }
}

Node* Game4KeyLayer::clickEffectOf(int touchId) const {
    for (Node* child : getChildren()) {
        if (child->getTag() != fingerTag(touchId)) {
            continue;
        }
        auto* effect = dynamic_cast<Armature*>(child);
        if (effect && effect->getArmatureData().name == "click") {
            return child;
        }
    }
    return nullptr;
}

void Game4KeyLayer::resetKeyState() {
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (laneButton[lane]) {
            laneButton[lane]->setSpriteFrame(laneFrame("key_gray_%d.png", lane));
        }
    }
}

std::string Game4KeyLayer::changeDigit(int shown, int target) {
    return countUpStep(shown, target);
}

// --- Hold keys -----------------------------------------------------------------------------

void Game4KeyLayer::keyLeghtTouch(Sprite* key, Touch* touch) {
    if (!key) {
        return;
    }
    int lane = 0;
    for (int candidate = 1; candidate <= kLanes; ++candidate) {
        if (key->getTag() == headTag(candidate)) {
            lane = candidate;
        }
    }
    if (lane == 0) {
        return;
    }
    Node* body = getChildByTag(bodyTag(lane));
    const Vec2 location = convertToNodeSpace(touch->getLocation());
    if (!body || !laneBox[lane].containsPoint(location)) {
        return;
    }
    body->setTag(heldBodyTag(lane));
    laneTouchPoint[lane] = location;
    // A touch id names one finger that is down now; a hold of another lane that still carries it
    // was left by that finger (ids are reused once a finger lifts).
    for (int other = 1; other <= kLanes; ++other) {
        if (laneHoldTouchId[other] == touch->getID()) {
            laneHoldTouchId[other] = -1;
        }
    }
    laneHoldTouchId[lane] = touch->getID();
    m_holdTouch[lane] = touch;

    switch (lane) {
    case 1:
        schedule([this](float dt) { key1LeghtSpUpdate(dt); }, kHoldStep, "key1LeghtSpUpdate");
        break;
    case 2:
        schedule([this](float dt) { key2LeghtSpUpdate(dt); }, kHoldStep, "key2LeghtSpUpdate");
        break;
    case 3:
        schedule([this](float dt) { key3LeghtSpUpdate(dt); }, kHoldStep, "key3LeghtSpUpdate");
        break;
    default:
        schedule([this](float dt) { key4LeghtSpUpdate(dt); }, kHoldStep, "key4LeghtSpUpdate");
        break;
    }

    Armature* glow = stormActive
                         ? makeEffect("effect/electricize/electricize.ExportJson", "electricize")
                         : makeEffect("effect/green_glow/green_glow.ExportJson", "green_glow");
    if (glow) {
        if (hitKey[lane]) {
            glow->setPosition(hitKey[lane]->getPosition());
        }
        glow->setTag(glowTag(lane));
        addChild(glow, kEffectZ, kFingerName);
    }
}

void Game4KeyLayer::key1LeghtSpUpdate(float) {
    laneLeghtSpUpdate(1);
}
void Game4KeyLayer::key2LeghtSpUpdate(float) {
    laneLeghtSpUpdate(2);
}
void Game4KeyLayer::key3LeghtSpUpdate(float) {
    laneLeghtSpUpdate(3);
}
void Game4KeyLayer::key4LeghtSpUpdate(float) {
    laneLeghtSpUpdate(4);
}

void Game4KeyLayer::laneLeghtSpUpdate(int lane) {
    Node* body = getChildByTag(heldBodyTag(lane));
    const PlayRules::HoldStep step =
        PlayRules::holdStep(body != nullptr, laneBox[lane].containsPoint(laneTouchPoint[lane]),
                            body ? drawnTopY(body) : 0.0f, hitBand.getMaxY());
    if (step == PlayRules::HoldStep::GoesOn) {
        showCombo(Judgement::Perfect);
        return;
    }
    laneTouchPoint[lane] = kReleased;
    // The finger is free again: its later moves must not steer this lane.
    laneHoldTouchId[lane] = -1;
    if (Node* glow = getChildByTag(glowTag(lane))) {
        glow->removeFromParent();
    }
    if (step == PlayRules::HoldStep::EndsWithMiss) {
        showCombo(Judgement::Miss);
        if (auto* sprite = dynamic_cast<Scale9Sprite*>(body)) {
            sprite->setState(Scale9Sprite::State::GRAY);
        }
    }
    unschedule(laneFrame("key%dLeghtSpUpdate", lane));
}

// --- Display -------------------------------------------------------------------------------

void Game4KeyLayer::blinkEffect(Node* node) {
    if (!node) {
        return;
    }
    if (!node->isVisible()) {
        node->stopAllActions();
        return;
    }
    node->runAction(RepeatForever::create(
        Sequence::create(FadeTo::create(0.5f, 150), FadeTo::create(0.5f, 255),
                         FadeTo::create(0.5f, 50), FadeTo::create(0.5f, 255))));
}

void Game4KeyLayer::shakeAtion(Node* node) {
    if (!node) {
        return;
    }
    node->stopAllActions();
    const float x = keyboardHome.x;
    const float y = keyboardHome.y;
    node->runAction(Sequence::create(
        MoveTo::create(0.01f, Vec2(x - 10, y)), MoveTo::create(0.01f, Vec2(x + 10, y)),
        MoveTo::create(0.01f, Vec2(x - 5, y)), MoveTo::create(0.01f, Vec2(x + 5, y)),
        MoveTo::create(0.01f, Vec2(x - 2, y)), MoveTo::create(0.01f, Vec2(x + 2, y)),
        MoveTo::create(0.01f, Vec2(x, y))));
    node->setPosition(keyboardHome);
}

// --- Bars, pause and end of play -----------------------------------------------------------

void Game4KeyLayer::gameBegin() {
    Lumo_MusicManager::initPlayerWithURL(songURL.c_str());
    Lumo_MusicManager::playMusic();
    scheduleUpdate();
    schedule([this](float dt) { powerUpdate(dt); }, "powerUpdate");
    for (Node* marker : stormMarkOff) {
        if (marker) {
            marker->setVisible(true);
            blinkEffect(marker);
        }
    }
}

void Game4KeyLayer::powerUpdate(float) {
    rules.drainPower();
    setPowerProgress(power);
}

void Game4KeyLayer::setLifeProgress(float value) {
    if (lifeBar) {
        lifeBar->setPercent(PlayRules::lifeShown(value));
    }
    if (PlayRules::lifeRunsOut(value)) {
        if (!GameSettings::noFail()) {
            gameOver();
        } else if (!m_noFailed) {
            m_noFailed = true; // goes on to the end, and is lost there
            log("play: the life ran out; no fail goes on to the song's end");
        }
    }
}

void Game4KeyLayer::setPowerProgress(float value) {
    const PlayRules::PowerStep step =
        rules.powerProgress(value, stormMarkOn[0] && stormMarkOn[0]->isVisible());
    if (powerBar) {
        powerBar->setPercent(step.shown);
    }
    auto setMarkers = [this](bool storm) {
        for (Node* marker : stormMarkOff) {
            if (marker) {
                marker->setVisible(!storm);
            }
        }
        for (Node* marker : stormMarkOn) {
            if (marker) {
                marker->setVisible(storm);
            }
        }
    };
    if (step.showStorm) {
        setMarkers(true);
        blinkEffect(stormMarkOn[0]);
        blinkEffect(stormMarkOn[1]);
    }
    if (step.showCalm) {
        setMarkers(false);
    }
}

void Game4KeyLayer::setMusicProgress(float value) {
    if (musicBar) {
        musicBar->setPercent(value);
    }
}

bool Game4KeyLayer::checkGameWin() {
    if (!Lumo_MusicManager::isMusicPlayEnd()) {
        return false;
    }
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (!laneKeys[lane].empty()) {
            return false;
        }
    }
    return true;
}

void Game4KeyLayer::gameWin() {
    m_ended = true;
    unscheduleUpdate();
    saveData();
    reportPlay(true);
    Lumo_MusicManager::stopMusic();
    if (GameWinLayer* banner = GameWinLayer::create()) {
        addChild(banner, kOverlayZ);
    }
}

void Game4KeyLayer::gameOver() {
    m_ended = true;
    if (!GameSettings::freePlay()) { // free play: a lost play costs no life
        UserData* record = UserData::getInstance();
        record->setLifeCount(record->getLifeCount() - 1);
        if (record->getLifeCount() == 4) {
            record->saveGameTime();
        }
    }
    for (Node* marker : stormMarkOff) {
        if (marker) {
            marker->stopAllActions();
        }
    }
    unscheduleUpdate();
    stopAllActions();
    unscheduleAllCallbacks();
    stopKeyAtion();
    // The hold bodies go with their keys: left standing they would show through the banner.
    for (int lane = 1; lane <= kLanes; ++lane) {
        for (const auto& body : laneHoldBodies[lane]) {
            body->stopAllActions();
            body->removeFromParent();
        }
        laneHoldBodies[lane].clear();
    }
    saveData();
    reportPlay(false);
    Lumo_MusicManager::stopMusic();
    if (GameOverLayer* banner = GameOverLayer::create()) {
        addChild(banner, kOverlayZ);
    }
}

void Game4KeyLayer::stopKeyAtion() {
    for (int lane = 1; lane <= kLanes; ++lane) {
        for (const auto& key : laneKeys[lane]) {
            key->stopAllActions();
            key->removeFromParent();
        }
    }
}

void Game4KeyLayer::pauseKeyAtion() {
    for (int lane = 1; lane <= kLanes; ++lane) {
        for (const auto& key : laneKeys[lane]) {
            key->pause();
        }
        for (const auto& body : laneHoldBodies[lane]) {
            body->pause();
        }
    }
}

void Game4KeyLayer::resumeKeyAtion() {
    for (int lane = 1; lane <= kLanes; ++lane) {
        for (const auto& key : laneKeys[lane]) {
            key->resume();
        }
        for (const auto& body : laneHoldBodies[lane]) {
            body->resume();
        }
    }
}

void Game4KeyLayer::gamePause(EventCustom*) {
    UserData::getInstance()->setPause(true);
    pause();
    pauseKeyAtion();
    Lumo_MusicManager::pauseMusic();
    if (PauseLayer* overlay = PauseLayer::create()) {
        addChild(overlay, kOverlayZ);
    }
}

void Game4KeyLayer::gamePauseResume(EventCustom* event) {
    UserData::getInstance()->setPause(false);
    spawnOffsetMs = event ? static_cast<int>(reinterpret_cast<intptr_t>(event->getUserData())) : 0;
    resume();
    resumeKeyAtion();
    releaseTouchesLiftedWhilePaused();
    Lumo_MusicManager::playMusic();
}

void Game4KeyLayer::releaseTouchesLiftedWhilePaused() {
    // A paused field hears no touch end: a finger lifted meanwhile (or every finger, when the
    // desktop releases them on focus loss) is released now, as if it had lifted at this moment.
    const EventDispatcher& dispatcher = getEventDispatcher();
    std::erase_if(m_pressedLanes, [&](const auto& pressed) {
        return !dispatcher.isTouchDown(pressed.first.get());
    });
    showPressedLanes();
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (!m_holdTouch[lane] || dispatcher.isTouchDown(m_holdTouch[lane].get())) {
            continue;
        }
        m_holdTouch[lane] = nullptr;
        if (Node* glow = getChildByTag(glowTag(lane))) {
            glow->removeFromParent();
            laneTouchPoint[lane] = kReleased;
        }
    }
}

void Game4KeyLayer::menuPauseCallBack(Ref*) {
    // The game's click sound, as for every button.
    AudioEngine::getInstance()->playEffect("buttonEff.mp3", false, 1.0f, 0.0f, 1.0f);
    gamePause(nullptr);
}

void Game4KeyLayer::saveData() {
    UserData* record = UserData::getInstance();
    record->setPixNum(chartSize);
    record->setMissKeyNum(missCount);
    record->setPerfectNum(perfectCount);
    record->setNiceNum(niceCount);
    record->setGreatNum(greatCount);
    record->setStormNum(stormCount);
    record->setScore(score);
    UserDefault* store = UserDefault::getInstance();
    if (score > store->getIntegerForKey(songURL, 0)) {
        store->setIntegerForKey(songURL, score);
        store->flush();
    }
}

void Game4KeyLayer::reportPlay(bool won) {
    PlaySummary play;
    play.song = PlayHistory::selectedSong();
    if (play.song.isBuiltin() && play.song.builtinIndex < MusicCatalogue::kBuiltinSongCount) {
        play.title = MusicCatalogue::kBuiltinTitles[std::size_t(play.song.builtinIndex)];
    }
    play.score = std::max(score, 0);
    play.chartSize = chartSize;
    play.perfect = perfectCount;
    play.nice = niceCount;
    play.great = greatCount;
    play.miss = missCount;
    play.storms = stormCount;
    play.longestStreak = rules.longestStreak;
    play.accuracy = PlayRules::accuracy(perfectCount, niceCount, greatCount, missCount);
    play.grade =
        won ? GameWinScoreScene::gradeRank(chartSize, perfectCount, niceCount, greatCount) : -1;
    play.won = won;
    play.level = songLevel;
    play.noFail = m_noFailed;
    PlayHistory::lastPlay() = play;
    if (PlayHistory* history = PlayHistory::installed()) {
        history->recordPlay(play);
    }
}
