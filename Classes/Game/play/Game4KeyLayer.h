// The four-lane play field: one play of one song, from the chart to the end-of-play overlays.
// Keys fall in time with the host's song clock, touches are judged against the judgement band,
// and life, power, score and the bars follow the judgements.
#pragma once

#include "Classes/Game/charts/MusicTimeKey.h"
#include "Classes/Game/play/PlayRules.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Layer.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Event;
class EventCustom;
class EventListenerTouchAllAtOnce;
class LoadingBar;
class Ref;
class Scale9Sprite;
class Sprite;
class TextBMFont;
class Touch;
} // namespace engine

// The only child of a GameScene. Lanes are numbered 1 to 4 from left to right; every per-lane
// array below is indexed by lane (index 0 unused). Falling keys, hold bodies, effects and
// overlays are children of this layer; the lane lists hold a reference to each key and body so
// that they can be judged and tested for room. Node tags (N = lane): 100 + 10N tap key,
// 200 + 10N hold head, 300 + 10N hold body (400 + 10N while held), 500 + 10N hold glow,
// touch id + 1000 the effect that follows a finger.
//
// Everything runs on the engine's main thread: set-up, the scheduled steps, action callbacks,
// touch handlers and the two custom events "gamepause_event" and "gamepauseresume_event"
// (listened to at fixed priority 1 while the layer is on the stage). The fields are public so
// that tools and tests can read the state of a play.
class Game4KeyLayer : public engine::Layer {
public:
    static constexpr int kLanes = 4;
    template <class T>
    using PerLane = std::array<T, kLanes + 1>;

    // Autoreleased, or null when the engine's layer set-up fails.
    static Game4KeyLayer* create();
    ~Game4KeyLayer() override;
    void onEnter() override;
    void onExit() override;
    // Per-frame step of a play: spawn check, score display, bars, loss and win checks.
    void update(float dt) override;
    // Builds the field and loads the chart; true also when the chart is empty (the field then
    // stays idle), false only when the engine's layer set-up fails.
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // --- Spawning ---------------------------------------------------------------------------
    // Free test, lane choice and the lane's creator for one chart entry.
    void creatKeySp(MusicTimeKey entry);
    void creatKey1Sp(MusicTimeKey entry);
    void creatKey2Sp(MusicTimeKey entry);
    void creatKey3Sp(MusicTimeKey entry);
    void creatKey4Sp(MusicTimeKey entry);
    // Free test of every lane; fills freeLanes (lane number when free, else 0).
    void checkKeyEable();
    bool checkKey1Eable();
    bool checkKey2Eable();
    bool checkKey3Eable();
    bool checkKey4Eable();
    // A key that reached the end of its lane untouched: one miss.
    void removeKeyMiss(engine::Node* node);

    // --- Touches and judgement --------------------------------------------------------------
    // Lane (1..4) whose touch box holds the touch, or 0; the overlap 640..650 is lane 2's.
    int containsTouchLocation(engine::Touch* touch) const;
    // Judgement code of `key` for `touch`: 1 perfect, 2 nice, 3 great, 0 none (Judgement's codes).
    int checkScore(engine::Sprite* key, engine::Touch* touch);
    // Records a judgement with the play's rules and shows its picture.
    void showCombo(Judgement judgement);
    // The same by code (0 none, 1 perfect, 2 nice, 3 great, 4 miss); other codes do nothing.
    void showCombo(int code) { showCombo(judgementOfCode(code)); }
    // Touch effect: 1 click (follows the finger), 2 hit outside a storm, 3 hit during a storm.
    void touchesEffect(int kind, engine::Touch* touch, const engine::Vec2& position);
    // Takes a judged key off its lane at once and lets it vanish over 0.1 s.
    void removeKey(engine::Sprite* key);
    // Shows every lane button released.
    void resetKeyState();
    // One step of a counting-up number display from `shown` towards `target`, as text.
    static std::string changeDigit(int shown, int target);

    // --- Hold keys --------------------------------------------------------------------------
    // Starts a hold when `key` is a judged hold head whose lane holds the touch.
    void keyLeghtTouch(engine::Sprite* key, engine::Touch* touch);
    // The y of the drawn upper end of a hold body (scaled and rotated about its lower end), in
    // the coordinates of the body's parent.
    static float drawnTopY(const engine::Node* body);
    // The hold step of each lane, every 0.15 s while it is held; the argument is unused. A hold
    // goes on while the finger stays in the lane and the drawn upper end of its body is on
    // screen; letting go is a miss until that end has reached the judgement band's top.
    void key1LeghtSpUpdate(float dt);
    void key2LeghtSpUpdate(float dt);
    void key3LeghtSpUpdate(float dt);
    void key4LeghtSpUpdate(float dt);

    // --- Display ----------------------------------------------------------------------------
    void blinkEffect(engine::Node* node);
    void shakeAtion(engine::Node* node);

    // --- Bars, pause and end of play --------------------------------------------------------
    void gameBegin();
    void powerUpdate(float dt);
    void setLifeProgress(float value);
    void setPowerProgress(float value);
    void setMusicProgress(float value);
    bool checkGameWin();
    void gameWin();
    void gameOver();
    void gamePause(engine::EventCustom* event);
    void gamePauseResume(engine::EventCustom* event);
    void menuPauseCallBack(engine::Ref* sender);
    void stopKeyAtion();
    void pauseKeyAtion();
    void resumeKeyAtion();
    void saveData();
    // The finished play's summary: kept for its results scene and handed to the installed
    // score history.
    void reportPlay(bool won);
    // True once the play is won or lost.
    bool hasEnded() const { return m_ended; }
    // True once the life ran out in a no-fail play.
    bool hasNoFailed() const { return m_noFailed; }

    // --- State of the play ------------------------------------------------------------------
    engine::Size visibleSize;
    PerLane<engine::Vec2> laneStart{};
    PerLane<engine::Vec2> laneEnd{};
    PerLane<engine::Rect> laneBox{};
    PerLane<std::vector<engine::RefPtr<engine::Sprite>>> laneKeys;             // oldest first
    PerLane<std::vector<engine::RefPtr<engine::Scale9Sprite>>> laneHoldBodies; // oldest first
    PerLane<bool> laneFree{};
    PerLane<int> freeLanes{};
    PerLane<engine::Vec2> laneTouchPoint{};
    // -1: no touch holds the lane (touch ids are never negative); back to -1 when the hold ends.
    PerLane<int> laneHoldTouchId{-1, -1, -1, -1, -1};
    engine::Node* keyboard = nullptr; // nodes below are owned by the scene-file tree
    engine::Vec2 keyboardHome;
    PerLane<engine::Sprite*> laneButton{};
    PerLane<engine::Node*> hitKey{};
    engine::Rect hitBand;
    engine::LoadingBar* lifeBar = nullptr;
    engine::LoadingBar* musicBar = nullptr;
    engine::LoadingBar* powerBar = nullptr;
    engine::TextBMFont* scoreLabel = nullptr;
    std::array<engine::Node*, 2> stormMarkOn{};
    std::array<engine::Node*, 2> stormMarkOff{};
    float fallTime = 1.1f; // seconds from lane start to lane end
    // The hit-error bar (the "fallbeat.hitErrorBar" setting; null when off): each judged touch
    // marks its error, early left and late right, fading over 1.5 s.
    engine::Node* hitErrorBar = nullptr; // child
    void addHitErrorBar();
    // A judged key's error in ms at height `keyY`: negative early, positive late.
    float hitErrorMs(float keyY) const;
    void markHitError(float keyY, Judgement judgement);
    int spawnOffsetMs = 0; // extra lead of every spawn, ms; set by the resume event
    // The play's rules and their state; the names below are that state, kept as the field's.
    PlayRules rules;
    float& power = rules.power;
    int& score = rules.score;
    int& life = rules.life;
    bool& stormActive = rules.stormActive;
    int& perfectCount = rules.perfectCount;
    int& niceCount = rules.niceCount;
    int& greatCount = rules.greatCount;
    int& missCount = rules.missCount;
    int& stormCount = rules.stormCount;
    int& perfectStreak = rules.perfectStreak;
    int& niceStreak = rules.niceStreak;
    int& greatStreak = rules.greatStreak;
    MusicKeyVec chart;
    std::size_t nextEntry = 0; // index into chart of the next entry to spawn
    int chartSize = 0;

protected:
    Game4KeyLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    // The shared implementation behind each operation's four named per-lane copies.
    void creatLaneKeySp(int lane, const MusicTimeKey& entry);
    bool checkLaneEable(int lane);
    void laneLeghtSpUpdate(int lane);
    engine::Sprite* makeFallingKey(int lane, int tag);
    // The oldest key of the lane still above its last window, else the oldest key (null when
    // the lane has none).
    engine::Sprite* oldestJudgeableKey(int lane) const;
    static int laneOfKeyTag(int tag);

    // Shows pressed the lanes of the fingers that are down, every other lane released.
    void showPressedLanes();
    // The click effect (it follows a finger) of a touch id, or null.
    engine::Node* clickEffectOf(int touchId) const;
    // At resume: ends what the fingers lifted during the pause held.
    void releaseTouchesLiftedWhilePaused();

    engine::RefPtr<engine::EventListenerTouchAllAtOnce> m_touchListener;
    // The fingers down in a lane since their touch began there, oldest first.
    std::vector<std::pair<engine::RefPtr<engine::Touch>, int>> m_pressedLanes;
    PerLane<engine::RefPtr<engine::Touch>> m_holdTouch; // the touch of each lane's last hold
    bool m_ended = false;                               // won or lost
    // The life ran out with no fail on: the play goes on and is lost at its end.
    bool m_noFailed = false;
};
