// The four-lane play field: the pictures of one play of one song. The play itself (which key
// falls in which lane, when it is judged, holds, score, life, power, the end) is a
// play::PlaySession on the song clock; each frame the field tells it the song time and places
// every key where the music is, and each touch becomes a press, release, leave or return of a lane
// at its own song time. Effects, bars and banners follow the session's events.
#pragma once

#include "Classes/Game/charts/MusicTimeKey.h"
#include "Classes/Game/play/PlaySetup.h"
#include "Classes/Game/play/model/PlaySession.h"
#include "engine/core/events/EventKeyboard.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Layer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Event;
class EventCustom;
class EventListenerTouchAllAtOnce;
class EventListenerKeyboard;
class Label;
class LoadingBar;
class Ref;
class Scale9Sprite;
class Sprite;
class TextBMFont;
class Touch;
} // namespace engine

// The only child of a GameScene. Lanes are numbered 1 to 4 from left to right; every per-lane
// array below is indexed by lane (index 0 unused). Falling keys, hold bodies, effects and
// overlays are children of this layer; the lane lists hold a reference to each key and body on
// the field. Node tags (N = lane): 100 + 10N tap key, 200 + 10N hold head, 300 + 10N hold body
// (400 + 10N while held), 500 + 10N hold glow, touch id + 1000 the effect that follows a finger.
//
// Everything runs on the engine's main thread: set-up, the frame step, touch handlers and the two
// custom events "gamepause_event" and "gamepauseresume_event" (listened to at fixed priority 1
// while the layer is on the stage). The fields are public so that tools and tests can read the
// state of a play.
class Game4KeyLayer : public engine::Layer {
public:
    static constexpr int kLanes = 4;
    template <class T>
    using PerLane = std::array<T, kLanes + 1>;

    // Autoreleased, or null when the engine's layer set-up fails. The play is of `setup`.
    static Game4KeyLayer* create(const PlaySetup& setup);
    // The play of the selection globals.
    static Game4KeyLayer* create();
    ~Game4KeyLayer() override;
    void onEnter() override;
    void onExit() override;
    // The frame step of a play: the song time to the session, keys placed, bars, score display.
    void update(float dt) override;
    // Builds the field and loads the chart; true also when the chart is empty (the field then
    // stays idle), false only when the engine's layer set-up fails.
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // The field on the stage (null when none): the one play a bot or a replay can drive.
    static Game4KeyLayer* running();

    // --- The play on the song clock ---------------------------------------------------------
    // The song time of this frame, ms: the song player's position; after the song has ended,
    // its length plus the frame time since.
    double songTimeMs() const { return m_clockMs; }
    // An input of a lane at its own song time, as a finger's would be (a replay's, the bot's):
    // the lane button, the judgement and its pictures.
    void laneInput(const play::LaneInput& input);
    // Called at the start of every frame step with the song time the frame is drawn for; gives
    // the inputs due up to it through laneInput, in time order (the bot, a replay).
    using InputFeed = std::function<void(Game4KeyLayer& field, double uptoMs)>;
    void setInputFeed(InputFeed feed) { m_feed = std::move(feed); }
    // The sprite of session key `index` while it is on the field (falling, or missed and falling
    // on to its lane end); null otherwise.
    engine::Sprite* keySprite(int index) const;
    // The lane draw's state at this play's first draw (lrand48's 48 bits).
    std::uint64_t seed() const { return m_seed; }
    const PlaySetup& setup() const { return m_setup; }

    // --- Scroll speed -----------------------------------------------------------------------
    // How long a key is drawn falling from its lane start to its lane end, real seconds. Only
    // the pictures follow it: the moments, the lane draw and the holds keep the 1.1 s fall.
    double scrollSeconds() const { return m_scrollSeconds; }
    // A change by the player (F3 slower, F4 faster: `steps` of 0.1 s within 0.4..2.0): in force
    // at once, kept as the player's setting and, during a play, in its replay at this song time.
    void changeScroll(int steps);
    // The changes made during this play, at their song times.
    const std::vector<ScrollChange>& scrollChanges() const { return m_scrollChanges; }

    // --- Practice and watching a replay (PlaySetup::Mode) -----------------------------------
    // The play again from `songMs`: every picture cleared, the rules run without pictures to
    // there (a watched replay's inputs included), the song moved there.
    void restartAt(double songMs);
    // A watched replay: its keys (Space pauses, the arrows seek by 5 s, Escape leaves), and the
    // same by call. True when the key was the viewer's.
    bool watchKey(engine::EventKeyboard::KeyCode key);
    void watchSeek(double seconds);
    void watchPause(bool on);
    bool watchPaused() const { return m_watchPaused; }
    // Loops of a looping practice done so far.
    int practiceLoops() const { return m_loops; }
    // The song's own audio offset in force, ms (on top of the global one).
    double songOffsetMs() const { return m_songOffsetMs; }
    // Steps it by 5 ms within ±300 ms (the pause overlay's F8 and F9), kept by the score
    // history under the song; in force from the next frame.
    void stepSongOffset(int direction);

    // --- Spawning ---------------------------------------------------------------------------
    // A key of `entry` now: the free test, the lane draw and the lane's creator.
    void creatKeySp(MusicTimeKey entry);
    // A key of `entry` in lane N, appearing at its lane start now.
    void creatKey1Sp(MusicTimeKey entry);
    void creatKey2Sp(MusicTimeKey entry);
    void creatKey3Sp(MusicTimeKey entry);
    void creatKey4Sp(MusicTimeKey entry);
    // A key of `entry` in `lane` whose centre reaches the band's middle at song time `momentMs`.
    void spawnKeyAt(int lane, MusicTimeKey entry, double momentMs);
    // Free test of every lane now; fills freeLanes (lane number when free, else 0).
    void checkKeyEable();
    bool checkKey1Eable();
    bool checkKey2Eable();
    bool checkKey3Eable();
    bool checkKey4Eable();
    // A key taken off the field as missed now.
    void removeKeyMiss(engine::Node* node);

    // --- Touches and judgement --------------------------------------------------------------
    // Lane (1..4) whose touch box holds the touch, or 0; the overlap 640..650 is lane 2's.
    int containsTouchLocation(engine::Touch* touch) const;
    // Judges the oldest key of `key`'s lane for a press by `touch` now: 1 perfect, 2 nice,
    // 3 great, 0 none (Judgement's codes). The pictures follow.
    int checkScore(engine::Sprite* key, engine::Touch* touch);
    // Records a judgement given from outside the chart with the play's rules and shows its
    // picture.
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
    // Shows a hold begun by a judged head: the body held, the glow on the hit key.
    void keyLeghtTouch(engine::Sprite* key, engine::Touch* touch);
    // The y of the drawn upper end of a hold body (scaled and rotated about its lower end), in
    // the coordinates of the body's parent.
    static float drawnTopY(const engine::Node* body);
    // The pictures of lane N's hold as the session's last hold step left it: the glow while it
    // is held, gone and the body grey once it was let go too early. The argument is unused.
    void key1LeghtSpUpdate(float dt);
    void key2LeghtSpUpdate(float dt);
    void key3LeghtSpUpdate(float dt);
    void key4LeghtSpUpdate(float dt);

    // --- Display ----------------------------------------------------------------------------
    void blinkEffect(engine::Node* node);
    void shakeAtion(engine::Node* node);

    // --- Bars, pause and end of play --------------------------------------------------------
    void gameBegin();
    // The power bar of this frame (the storm itself runs on song time in the session).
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
    // The hit-error bar (the "fallbeat.hitErrorBar" setting, on by default; null when off), two
    // points per ms: each judged press marks its error, early left and late right, fading over
    // 2 s, and an arrow stands at the mean of the last 20.
    engine::Node* hitErrorBar = nullptr; // child
    void addHitErrorBar();
    void markHitError(double offsetMs, Judgement judgement);
    // Beside the score: the accuracy so far and the hits that came early and late (20 ms or
    // more off); under the judgement, each hit's offset when "fallbeat.hitOffsets" is on.
    engine::Label* accuracyLabel = nullptr;  // child
    engine::Label* earlyLateLabel = nullptr; // child
    int earlyCount() const { return m_early; }
    int lateCount() const { return m_late; }
    int spawnOffsetMs = 0; // extra lead of every spawn, ms; set by the resume event
    // The play: its rules and their state; the names below are that state, kept as the field's.
    play::PlaySession session;
    PlayRules& rules = session.rules();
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
    // The nodes of one key of the session, while they are on the field.
    struct KeyNodes {
        engine::RefPtr<engine::Sprite> key;        // falling, or missed and falling on
        engine::RefPtr<engine::Scale9Sprite> body; // holds, until the body's move ends
        bool keyMissed = false;
        bool built = false; // made once, when its drawn fall began or it spawned
    };

    // The shared implementation behind each operation's four named per-lane copies.
    void creatLaneKeySp(int lane, const MusicTimeKey& entry);
    bool checkLaneEable(int lane);
    void laneLeghtSpUpdate(int lane);
    // Nodes of session key `index` appearing now.
    void buildKeyNodes(int index);
    engine::Sprite* makeFallingKey(int lane, int tag);
    // Every key and body where the song time puts them; nodes past their lane end go.
    void placeKeys();
    // Nodes for the keys whose drawn fall has begun (before their spawn at a slow scroll).
    void buildDueKeyNodes();
    // The drawn fall from lane start to lane end, song ms: the scroll time at the rate.
    double drawnFallMs() const;
    void addLiveStats();
    void showLiveStats();
    void countEarlyLate(double offsetMs);
    void showHitOffset(double offsetMs);
    void showScrollSpeed();
    // Where a practice's section starts its song (its first key less a lead-in), song ms.
    double sectionStartMs() const;
    void computePracticeEnd();
    // A practice section or a watched replay has come to its end: loop, or back to the list.
    void sectionDone();
    // Leaves a practice or a watched replay for the song list; nothing is kept.
    void leavePlay();
    void showModeBanner();
    void showModeProgress();
    // What the session did since the last call, as pictures.
    void showEvents();
    void showEvent(const play::PlayEvent& event);
    // The display half of a judgement: the picture, its streak, the shake of a miss.
    void showJudgement(Judgement judgement);
    static int laneOfKeyTag(int tag);
    int keyIndexOf(const engine::Node* node) const;
    // The song time of an input that happened at `eventMs` on EventClock's clock (none: now):
    // the song player's position less the event's age, never before the play's own time.
    double inputTimeMs(std::optional<double> eventMs) const;
    // Reads the song player for this frame; tells the session when the song has ended.
    void readSongClock(float dt);
    // Lane inputs of the fingers and of the feed, with the touch behind them (null for a feed).
    void pressLane(int lane, double ms, engine::Touch* touch, const engine::Vec2& at);
    void releaseLane(int lane, double ms, engine::Touch* touch);

    // Shows pressed the lanes of the fingers that are down, every other lane released.
    void showPressedLanes();
    // The click effect (it follows a finger) of a touch id, or null.
    engine::Node* clickEffectOf(int touchId) const;
    // At resume: ends what the fingers lifted during the pause held.
    void releaseTouchesLiftedWhilePaused();
    // The touch id that stands for the lane's finger when an input has no touch (a feed's).
    static int feedTouchId(int lane) { return -lane; }

    PlaySetup m_setup;
    engine::RefPtr<engine::EventListenerTouchAllAtOnce> m_touchListener;
    // The fingers down in a lane since their touch began there, oldest first.
    std::vector<std::pair<engine::RefPtr<engine::Touch>, int>> m_pressedLanes;
    PerLane<bool> m_feedPressed{};                      // lanes pressed by the feed's inputs
    PerLane<engine::RefPtr<engine::Touch>> m_holdTouch; // the touch of each lane's last hold
    std::vector<KeyNodes> m_nodes;                      // by session key index
    InputFeed m_feed;
    // The touch and point of the input being shown (null touch: a feed's input).
    engine::Touch* m_inputTouch = nullptr;
    engine::Vec2 m_inputPoint;
    double m_clockMs = 0.0;
    double m_songPositionMs = 0.0; // the song player's, as read this frame
    double m_songLengthMs = 0.0;
    bool m_songEnded = false;
    double m_songEndMs = 0.0;
    std::uint64_t m_seed = 0;
    bool m_ended = false; // won or lost
    // Inside the frame step; the end the session decided there, shown at the step's end.
    bool m_inFrame = false;
    enum class EndDue { None, Won, Lost };
    EndDue m_endDue = EndDue::None;
    // The life ran out with no fail on: the play goes on and is lost at its end.
    bool m_noFailed = false;
    // The drawn fall time (real seconds) and its changes during the play, at their song times.
    double m_scrollSeconds = 1.1;
    std::vector<ScrollChange> m_scrollChanges;
    std::size_t m_nextScrollChange = 0; // of the setup's (a replay's) changes
    std::size_t m_nextDrawn = 0;        // the first session key whose nodes may be due
    int m_early = 0;
    int m_late = 0;
    std::vector<double> m_recentOffsets; // of the hit-error bar's mean
    // The keys and options the session began with (a restart begins it again with them).
    std::vector<play::PlayKey> m_sessionKeys;
    play::PlaySession::Options m_sessionOptions;
    double m_songOffsetMs = 0.0;
    double m_practiceEndMs = 0.0; // song ms when the practice's section is done (0: its end)
    bool m_sectionDone = false;
    int m_loops = 0;
    std::size_t m_watchNext = 0; // the next of a watched replay's inputs
    bool m_watchPaused = false;
    engine::RefPtr<engine::EventListenerKeyboard> m_watchKeys;
    bool m_showHitOffsets = false;
};
