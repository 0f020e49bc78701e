// The play field: set-up, spawning, judgement, holds, display, bars, pause and end of play.
#include "Classes/Game/play/Game4KeyLayer.h"

#include "Classes/Game/app/ChangerLayer.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/play/CountUp.h"
#include "Classes/Game/play/EventSongTime.h"
#include "Classes/Game/play/GameOverLayer.h"
#include "Classes/Game/play/GameWinLayer.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/PlayRescore.h"
#include "Classes/Game/play/model/KeyMotion.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_Random.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/Touch.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/armature/Armature.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/labels/Label.h"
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

// onEnter listens for both event names and onExit removes those listeners by name, so the field
// answers pause and resume events between entering and leaving the scene.
constexpr const char* kPauseEvent = "gamepause_event";
constexpr const char* kResumeEvent = "gamepauseresume_event";
// The judgement picture is looked up by this name so that a new one can replace the old.
// kFingerName is shared by the hold glows and the touch effects, which lets restartAt clear them
// in one loop.
constexpr const char* kPraiseName = "Praise";
constexpr const char* kFingerName = "finger";
constexpr int kOverlayZ = 999;
constexpr int kEffectZ = 100;
constexpr int kPanelZ = 50; // above the keys (0), below effects and pictures
constexpr const char* kHudFont = "DejaVuSans-Bold.ttf";
// The hit-error bar's scale, and the presses its mean arrow averages.
constexpr float kHitErrorPointsPerMs = 2.0f;
// markHitError drops the oldest offset once the list is longer than this, so the arrow follows the
// player's recent timing and not the whole play.
constexpr std::size_t kHitErrorMean = 20;
// Hits this many real ms from their moment or more count as early or late.
constexpr double kEarlyLateMs = 20.0;
// Marks a lane without a finger. The lane boxes start at x 0 and y 0 or further in, so this point
// lies in none of them.
const Vec2 kReleased(-1.0f, -1.0f);
// The song clock's readings are kept within this many ms (a broken host clock, NaN).
constexpr double kClockLimitMs = 1e12;

// Set in onEnter and cleared in onExit or the destructor, there only if it still points at the
// layer that goes. A field that entered in the meantime therefore keeps its entry.
Game4KeyLayer* g_running = nullptr;

// The tag families are 100 apart and the lanes 10 apart, so for lanes 1 to 4 no two share a value:
// lane 3 has 130 for a tap, 230 for a head, 330 for a body, 430 for a held body and 530 for a
// glow.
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
// Touch ids from 0 up give tags from 1000 up, clear of the lane tags, whose highest is 540 for
// lane 4's glow.
constexpr int fingerTag(int touchId) {
    return touchId + 1000;
}

// `pattern` must hold exactly one %d. The result is cut at 31 characters, so a longer frame or
// node name would not be found.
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
    // The animation file is registered before the armature is created by name from it. The result
    // can be null, which the callers test for.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(file);
    Armature* effect = Armature::create(armature);
    if (effect) {
        effect->getAnimation()->play("play");
    }
    return effect;
}

// Seconds from the host as ms, kept finite and within kClockLimitMs (NaN reads as 0).
double hostMs(double seconds) {
    const double ms = seconds * 1000.0;
    // Written as a negated comparison because each comparison with NaN is false: NaN, zero and
    // negative times all leave here as 0. An infinite reading passes this test and is cut to
    // kClockLimitMs below.
    if (!(ms > 0)) {
        return 0.0;
    }
    return std::min(ms, kClockLimitMs);
}

// Drops the first entry that points at `node`, and with it just the list's own reference: the node
// stays in the scene if it has a parent. A node that is not listed changes nothing.
template <class T>
void eraseFromList(std::vector<RefPtr<T>>& list, const Node* node) {
    auto it = std::find_if(list.begin(), list.end(),
                           [node](const RefPtr<T>& entry) { return entry.get() == node; });
    if (it != list.end()) {
        list.erase(it);
    }
}

SongId songIdOf(const PlaySetup& setup) {
    SongId id;
    // A song that is not built in gets index -1, and the path is filled in either way. The same id
    // must be used for reading and for storing the song's offset.
    id.builtinIndex = setup.isBuiltin() ? setup.builtinIndex : -1;
    id.path = setup.songURL();
    return id;
}

std::string clockText(double ms) {
    // Whole seconds are cut, not rounded, and minutes do not roll over into hours: 95,900 ms gives
    // 1:35 and 3,600,000 ms gives 60:00. Times below zero show as 0:00.
    const int seconds = static_cast<int>(std::max(0.0, ms) / 1000.0);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

// A practice starts this long before its first key, so the player can find the beat.
constexpr double kPracticeLeadMs = 2000.0;

play::PlayKey playKeyOf(const MusicTimeKey& entry, int lane) {
    play::PlayKey key;
    key.time = entry.time;
    key.keyType = entry.keyType;
    key.holdLength = entry.holdLength;
    key.lane = lane;
    return key;
}

} // namespace

Game4KeyLayer* Game4KeyLayer::create(const PlaySetup& setup) {
    Game4KeyLayer* layer = new (std::nothrow) Game4KeyLayer();
    if (layer == nullptr) {
        return nullptr;
    }
    // The set-up has to be in place before init, which reads the chart, mode, scroll speed and
    // song from it. A layer whose init fails is deleted here because it has not been handed to the
    // autorelease pool yet.
    layer->m_setup = setup;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

Game4KeyLayer* Game4KeyLayer::create() {
    return create(PlaySetup::fromSelection());
}

Game4KeyLayer::~Game4KeyLayer() {
    if (g_running == this) {
        g_running = nullptr;
    }
}

Game4KeyLayer* Game4KeyLayer::running() {
    return g_running;
}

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
        // doLayout is given nothing but the root, so the root's size has to be set first.
        root->setContentSize(visibleSize);
        SceneFileLoader::doLayout(root);
        addChild(root);
    } else {
        root = Node::create(); // an empty stand-in keeps every look-up below null-safe
    }

    // Lane arrays are indexed 1 to kLanes throughout, and entry 0 stands for no lane.
    for (int lane = 1; lane <= kLanes; ++lane) {
        laneStart[lane] = Vec2(static_cast<float>(play::kLaneStartX[lane]),
                               static_cast<float>(play::kLaneStartY));
        laneEnd[lane] =
            Vec2(static_cast<float>(play::kLaneEndX[lane]), static_cast<float>(play::kLaneEndY));
    }

    // A picture missing from the scene file leaves a null entry here, so code that uses hitKey or
    // laneButton tests the pointer first.
    for (int lane = 1; lane <= kLanes; ++lane) {
        hitKey[lane] = root->getChildByName(laneFrame("key_%d_black", lane));
    }
    keyboard = root->getChildByName("keyboradbg");
    if (keyboard) {
        // The resting place is kept because shakeAtion moves the keyboard around it and has to
        // bring it back there even when one shake cuts off another.
        keyboardHome = keyboard->getPosition();
        for (int lane = 1; lane <= kLanes; ++lane) {
            laneButton[lane] =
                dynamic_cast<Sprite*>(keyboard->getChildByName(laneFrame("key_gray_%d", lane)));
        }
    }

    // The empty first box keeps the index equal to the lane number. Lanes 2 and 3 overlap between
    // x 640 and 650, so the order in which the boxes are searched matters there.
    laneBox = {Rect(), Rect(0, 0, 350, 200), Rect(350, 0, 300, 200), Rect(640, 0, 260, 200),
               Rect(900, 0, 380, 200)};
    if (hitKey[1]) {
        // Has to come before addHitErrorBar, which hangs the bar 14 points below this band's lower
        // edge.
        hitBand = hitKey[1]->getBoundingBox();
    }
    const GameSettings settings = GameSettings::load();
    if (settings.hitErrorBar) {
        addHitErrorBar();
    }
    m_showHitOffsets = settings.hitOffsets;
    if (PlayHistory* history = PlayHistory::installed();
        history != nullptr && m_setup.source != PlaySetup::Source::None) {
        // The stored offset applies just to a play that names a song and when a history is
        // installed; otherwise the member keeps the value it had.
        m_songOffsetMs = history->songOffsetMs(songIdOf(m_setup));
    }
    addLiveStats();
    // A scroll speed in the set-up, as a replay brings, wins over the player's setting. Either one
    // is clamped, and the clamped value goes back into the set-up.
    m_scrollSeconds =
        GameSettings::clampScroll(m_setup.scrollSeconds.value_or(settings.scrollSeconds));
    m_setup.scrollSeconds = m_scrollSeconds; // as the replay records it

    // Passing a null parent through lets the nested look-ups below run on a scene file that lacks
    // a panel. The result is then a null bar or label, which the setters skip.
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
        // Moving a panel takes it out of the root, so the look-ups through the root for the bars,
        // score and markers have to come before this loop. The pointers they gave stay good,
        // because the panels move with their children.
        if (Node* panel = root->getChildByName(name)) {
            // Removing the panel drops the root's reference, so this one keeps it alive until
            // addChild takes its own. Its position is turned from the root's coordinates into the
            // layer's, which leaves it at the same place on the screen.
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
        if (m_setup.mode == PlaySetup::Mode::Watch) {
            return; // the viewer's own keys (watchKey)
        }
        // Once the play has ended, Escape and Space no longer open the pause overlay. F3 and F4
        // are taken at any time: F3 adds a step of fall time, so the keys come slower, and F4
        // takes one off.
        if (!m_ended && (key == EventKeyboard::KeyCode::KEY_ESCAPE ||
                         key == EventKeyboard::KeyCode::KEY_SPACE)) {
            menuPauseCallBack(nullptr);
        } else if (key == EventKeyboard::KeyCode::KEY_F3 || key == EventKeyboard::KeyCode::KEY_F4) {
            changeScroll(key == EventKeyboard::KeyCode::KEY_F4 ? -1 : +1);
        }
    };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, this);

    // A chart carried by the set-up wins over the song's own. With no chart and no source, `chart`
    // stays as it is, which leads to the early return below when it is empty.
    if (m_setup.chart) {
        chart = *m_setup.chart;
    } else if (m_setup.source != PlaySetup::Source::None) {
        MusicFileProcess* source = MusicFileProcess::getInstance();
        if (m_setup.isBuiltin()) {
            source->processBuiltin(m_setup.builtinIndex, m_setup.level);
        } else {
            source->process(m_setup.path, m_setup.level);
        }
        chart = source->getKeyTimeSpectrumVec();
    }
    nextEntry = 0;
    chartSize = static_cast<int>(chart.size());
    // An empty chart still gives a valid layer, but gameBegin is not queued: no song starts and no
    // frame update is scheduled.
    if (chart.empty()) {
        engine::log("error!!!!1");
        return true;
    }
    // For the first half second the layer is on screen while its session has not begun. That is
    // why watchKey and changeScroll ask session.begun() before they touch the play.
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { gameBegin(); })));
    return true;
}

void Game4KeyLayer::onEnter() {
    Layer::onEnter();
    g_running = this;
    // The null test keeps a second onEnter from adding another listener; onExit removes it and
    // sets it to null again. A key that watchKey has used is stopped here, so listeners after this
    // one do not act on it too.
    if (m_setup.mode == PlaySetup::Mode::Watch && m_watchKeys == nullptr) {
        // At a fixed priority: the viewer's keys work while the field itself is paused.
        m_watchKeys = EventListenerKeyboard::create();
        m_watchKeys->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) {
            if (watchKey(key)) {
                event->stopPropagation();
            }
        };
        getEventDispatcher().addEventListenerWithFixedPriority(m_watchKeys.get(), -2);
    }
    EventDispatcher& dispatcher = getEventDispatcher();
    dispatcher.addCustomEventListener(kPauseEvent, [this](EventCustom* e) { gamePause(e); });
    dispatcher.addCustomEventListener(kResumeEvent, [this](EventCustom* e) { gamePauseResume(e); });
}

void Game4KeyLayer::onExit() {
    Layer::onExit();
    if (m_watchKeys) {
        getEventDispatcher().removeEventListener(m_watchKeys.get());
        m_watchKeys = nullptr;
    }
    if (g_running == this) {
        g_running = nullptr;
    }
    EventDispatcher& dispatcher = getEventDispatcher();
    dispatcher.removeCustomEventListeners(kPauseEvent);
    dispatcher.removeCustomEventListeners(kResumeEvent);
}

// --- The frame step ------------------------------------------------------------------------

void Game4KeyLayer::readSongClock(float dt) {
    // The song player's position, length and end, once a frame, in that order.
    m_songPositionMs = hostMs(Lumo_MusicManager::getMusicCurTimes());
    m_songLengthMs = hostMs(Lumo_MusicManager::getMusicTimes());
    const bool ended = Lumo_MusicManager::isMusicPlayEnd();
    // The song's own offset on top of the global one (the host's clock has that): a positive
    // offset means the sound reaches the ear later, so the play's clock runs behind.
    const double offset = m_songOffsetMs * session.options().rate;
    if (m_songEnded) {
        // Song ms run on at the rate after the song has ended.
        m_clockMs += std::max(0.0f, dt) * 1000.0 * session.options().rate;
        return;
    }
    // A reading behind the clock is ignored: with the clock at 1000 and an offset of 20, a
    // position of 1012 would give 992, so the clock stays at 1000 until the song has caught up.
    m_clockMs = std::max(m_clockMs, m_songPositionMs - offset);
    if (ended) {
        m_songEnded = true;
        // The end is put on the play's clock, with the same offset taken off as for the position.
        // Without that, inputs near the end would be ordered wrongly against it.
        m_songEndMs = m_songLengthMs - offset;
        m_clockMs = std::max(m_clockMs, m_songEndMs);
    }
}

void Game4KeyLayer::update(float dt) {
    // The end of the play, when the session decides it in this frame, comes after the bars, as
    // the last thing of the frame.
    m_inFrame = true;
    const bool endedBefore = m_songEnded;
    readSongClock(dt);
    if (m_songEnded && !endedBefore) {
        // The song's end at its own time, between the inputs before and after it.
        if (m_feed) {
            m_feed(*this, m_songEndMs);
        }
        session.songEnded(m_songEndMs);
        showEvents();
        if (session.neverShown() > 0) {
            engine::logWarning("play: the song ended at %.3f s, before %d keys of its chart were "
                               "shown; they count as missed",
                               m_songEndMs / 1000.0, session.neverShown());
        }
    }
    if (m_feed && !session.ended()) {
        m_feed(*this, m_clockMs);
    }
    // The session moves on after the feed, because an input has to be judged at its own time
    // before the keys around it can run out.
    session.advanceTo(m_clockMs);
    showEvents();
    m_inFrame = false;

    // A replay's changes of the scroll speed, at their song times.
    while (m_nextScrollChange < m_setup.scrollChanges.size() &&
           m_setup.scrollChanges[m_nextScrollChange].atUs <= play::toMicros(m_clockMs)) {
        // When one frame passes several changes, each is consumed and the last one decides how the
        // keys are drawn.
        m_scrollSeconds =
            GameSettings::clampScroll(m_setup.scrollChanges[m_nextScrollChange++].seconds);
    }
    placeKeys();
    // The entries whose spawn time has passed, as the chart's own position.
    while (nextEntry < chart.size() &&
           static_cast<double>(chart[nextEntry].time) - fallTime * 1000.0 - spawnOffsetMs <=
               m_clockMs) {
        ++nextEntry;
    }
    if (scoreLabel) {
        // The label's own text is the count-up's state: it is read back, moved one step towards
        // the score and written again, so the number runs up over several frames.
        scoreLabel->setString(changeDigit(std::atoi(scoreLabel->getString().c_str()), score));
    }
    showLiveStats();
    // The bar is left alone until the song has moved. A song whose length reads as 0 shows a full
    // bar, which also avoids a division by zero.
    if (m_songPositionMs > 0) {
        setMusicProgress(
            m_songLengthMs > 0
                ? static_cast<float>(std::min(m_songPositionMs / m_songLengthMs, 1.0) * 100)
                : 100.0f);
    }
    setLifeProgress(static_cast<float>(life));
    powerUpdate(dt);
    // Ending the play stops the updates and adds the banner, so it waits until the bars have been
    // set to their last values.
    if (m_endDue == EndDue::Won) {
        gameWin();
    } else if (m_endDue == EndDue::Lost) {
        gameOver();
    }
    m_endDue = EndDue::None;
    // An end of 0 means that the section is open and runs until the session itself reports a win
    // or loss.
    if (m_setup.mode == PlaySetup::Mode::Practice && m_practiceEndMs > 0 &&
        m_clockMs >= m_practiceEndMs) {
        m_sectionDone = true;
    }
    if (m_sectionDone) {
        // Cleared before the call, because sectionDone may start the section again and the new
        // round must not begin as finished.
        m_sectionDone = false;
        sectionDone();
    }
    showModeProgress();
}

double Game4KeyLayer::drawnFallMs() const {
    // The scroll speed is real time and the clock song time: 1.2 s at a rate of 1.5 is 1800 song
    // ms, which still takes 1.2 s to watch.
    return m_scrollSeconds * 1000.0 * session.options().rate;
}

void Game4KeyLayer::buildDueKeyNodes() {
    // A slower scroll draws keys before the rules spawn them: every key whose drawn fall has
    // begun gets its nodes now (keys in chart order have their moments in order).
    using Status = play::PlaySession::KeyState::Status;
    const auto& keys = session.keys();
    const double fallMs = drawnFallMs();
    // m_nextDrawn only moves forward here, so each key is looked at until it has been passed and
    // then left alone. restartAt sets it back to 0.
    while (m_nextDrawn < keys.size()) {
        const play::PlaySession::KeyState& state = keys[m_nextDrawn];
        if (state.status == Status::NoKey) {
            ++m_nextDrawn;
            continue;
        }
        // A fraction below 0 means the drawn fall has not begun. The first waiting key in that
        // state ends the search, since the keys after it have later moments.
        if (play::KeyMotion::drawnFraction(play::toMs(state.moment), m_clockMs, fallMs) < 0.0 &&
            state.status == Status::Waiting) {
            break;
        }
        // A key that is already judged or missed when the search reaches it, as after a jump in
        // the song, gets no pictures.
        if (state.status == Status::Waiting || state.status == Status::Falling) {
            buildKeyNodes(static_cast<int>(m_nextDrawn));
        }
        ++m_nextDrawn;
    }
}

void Game4KeyLayer::placeKeys() {
    // Each call works out every picture's place from the clock alone. Pausing, seeking or changing
    // the scroll speed needs no repair of the falling keys beyond another call of this method.
    buildDueKeyNodes();
    const double fallMs = drawnFallMs();
    const bool ruleFall = fallMs == play::kFallTimeMs; // drawn as the rules fall
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        KeyNodes& nodes = m_nodes[i];
        // Slots match the session's keys by index. A slot stays empty for a key not built yet and
        // for one whose pictures are gone.
        if (!nodes.key && !nodes.body) {
            continue;
        }
        const play::PlaySession::KeyState& state = session.keys()[i];
        const int lane = state.key.lane;
        const double appear = play::toMs(state.appear);
        // At the rules' own fall time the fraction comes from the moment the key appears; at
        // another speed it is counted back from the key's moment, so the key meets the hit line on
        // time whatever the scroll.
        const double fraction =
            ruleFall ? play::KeyMotion::fraction(appear, m_clockMs)
                     : play::KeyMotion::drawnFraction(play::toMs(state.moment), m_clockMs, fallMs);
        const Vec2 at(static_cast<float>(play::KeyMotion::x(lane, fraction)),
                      static_cast<float>(play::KeyMotion::y(fraction)));
        const float scale = static_cast<float>(play::KeyMotion::scale(fraction));
        if (nodes.key) {
            if (nodes.keyMissed && fraction >= 1.0) {
                // A missed key falls on to its lane end and goes there.
                nodes.key->removeFromParent();
                nodes.key = nullptr;
            } else {
                nodes.key->setPosition(at);
                nodes.key->setScale(scale);
            }
        }
        if (!nodes.body) {
            continue;
        }
        const double length = state.key.holdLength;
        double tail = 0.0;
        if (!ruleFall) {
            tail = play::KeyMotion::drawnTailY(lane, length, appear, play::toMs(state.holdEnd),
                                               m_clockMs, fallMs);
        }
        // At the rules' speed the session's own time decides when a body goes. Otherwise the
        // picture decides: the head must have reached the lane end and the tail must have come
        // down to it.
        const bool gone = ruleFall ? play::toMicros(m_clockMs) >= state.bodyGone
                                   : tail <= play::kLaneEndY && fraction >= 1.0;
        if (gone) {
            eraseFromList(laneHoldBodies[lane], nodes.body.get());
            nodes.body->removeFromParent();
            nodes.body = nullptr;
            continue;
        }
        nodes.body->setPosition(at);
        nodes.body->setScale(scale);
        // Drawn scaled: the body reaches from its head to the tail's drawn place, so its length
        // is its time at the drawn speed (the unscaled length at the rules' 1.1 s).
        float height = static_cast<float>(length);
        if (!ruleFall) {
            // The body is drawn leaning and scaled, so the vertical distance has to be divided by
            // both. A tail 200 points above the head, at scale 0.5 and a lean cosine of 0.8, needs
            // an unscaled height of 200 / 0.4 = 500.
            const double lean = play::KeyMotion::leanCos(lane) * scale;
            // Near scale 0 the division would blow up, so the length is set by the ratio of the
            // fall times instead: with a drawn fall twice as long as the rules', a length of 300
            // becomes 150. It is hardly visible at that scale.
            height = lean > 1e-3 ? static_cast<float>(std::max(0.0, (tail - at.y) / lean))
                                 : static_cast<float>(length * play::kFallTimeMs / fallMs);
        }
        // The size is set only when it changed, and the cap then has to be moved to the new top by
        // hand. It is the body's first child, and x 10 is the middle of the 20 points of width.
        if (nodes.body->getContentSize().height != height) {
            nodes.body->setContentSize(Size(20, height));
            if (!nodes.body->getChildren().empty()) {
                nodes.body->getChildren().front()->setPosition(10, height);
            }
        }
    }
}

double Game4KeyLayer::inputTimeMs(std::optional<double> eventMs) const {
    // The song player's position now (less the song's own offset), less the event's age: an
    // input between frames lands between their times, at the moment it happened. At a rate the
    // age in real ms is `rate` times as many song ms.
    const double rate = session.options().rate;
    // After the song's end the player's position no longer moves with the play, so the play's own
    // clock stands in for it.
    const double now = m_songEnded
                           ? m_clockMs
                           : hostMs(Lumo_MusicManager::getMusicCurTimes()) - m_songOffsetMs * rate;
    // The first subtraction gives the event's age in real ms, 0 when it has no time stamp. At
    // position 10,000 and a rate of 1.5, a press 12 ms old lands at 10,000 - 18 = 9,982. The
    // result is not let fall behind the time the session has already reached, since what was
    // decided up to then stands.
    const double age = now - eventSongMs(now, eventMs);
    return std::max(now - age * rate, play::toMs(session.now()));
}

// --- Spawning ------------------------------------------------------------------------------

void Game4KeyLayer::creatKeySp(MusicTimeKey entry) {
    // The free lanes are refreshed first, because freeLanes holds the answer of the last check. An
    // entry of 0 means busy.
    checkKeyEable();
    int lane = Lumo_Random::getInstance()->random(1, 4);
    if (freeLanes[lane] == 0) {
        lane = 0;
        // When the drawn lane is busy the lowest free one is taken: a draw of 3 with lanes 2 and 4
        // free gives lane 2.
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

void Game4KeyLayer::creatLaneKeySp(int lane, const MusicTimeKey& entry) {
    // The moment is set one full lead after the session's time, so the key appears now.
    spawnKeyAt(lane, entry, play::toMs(session.now()) + play::kAppearToMomentMs);
}

void Game4KeyLayer::spawnKeyAt(int lane, MusicTimeKey entry, double momentMs) {
    // addKey wants the time the key appears, so the lead is taken off the moment. advanceTo is
    // then called with the session's own time: no time passes, but a key that is already due can
    // spawn, and its pictures are made and placed before this returns.
    session.addKey(playKeyOf(entry, lane), momentMs - play::kAppearToMomentMs);
    session.advanceTo(play::toMs(session.now()));
    showEvents();
    placeKeys();
}

Sprite* Game4KeyLayer::makeFallingKey(int lane, int tag) {
    Sprite* key = Sprite::createWithSpriteFrameName(laneFrame("key_%d.png", lane));
    if (!key) {
        return nullptr;
    }
    // Scale 0 hides the sprite until placeKeys has worked out its real place. laneKeys holds a
    // second reference, so a key has to leave that list as well as the scene.
    key->setPosition(laneStart[lane]);
    key->setScale(0);
    addChild(key);
    key->setTag(tag);
    laneKeys[lane].emplace_back(key);
    return key;
}

void Game4KeyLayer::buildKeyNodes(int index) {
    // The list may have to grow, which moves its entries, so the reference to the slot is taken
    // only after this.
    if (m_nodes.size() <= static_cast<std::size_t>(index)) {
        m_nodes.resize(static_cast<std::size_t>(index) + 1);
    }
    const play::PlayKey& entry = session.keys()[static_cast<std::size_t>(index)].key;
    const int lane = entry.lane;
    KeyNodes& nodes = m_nodes[static_cast<std::size_t>(index)];
    if (nodes.built) {
        return; // drawn ahead of its spawn (a slow scroll)
    }
    // The flag stays set after the pictures have gone. Without it, the spawn event of a key that
    // was drawn early would build it a second time.
    nodes.built = true;
    if (entry.isTap()) {
        nodes.key = makeFallingKey(lane, tapTag(lane));
        return;
    }
    // An entry that is neither tap nor hold keeps its slot but gets no picture.
    if (!entry.isHold()) {
        return;
    }
    if (Scale9Sprite* body = Scale9Sprite::createWithSpriteFrameName("lenth.png")) {
        body->setContentSize(Size(20, entry.holdLength));
        // Anchored at the middle of its lower edge, the body grows and turns about the point where
        // its head is.
        body->setAnchorPoint(Vec2(0.5f, 0));
        addChild(body);
        body->setPosition(laneStart[lane]);
        body->setRotation(static_cast<float>(play::KeyMotion::bodyRotationDegrees(lane)));
        body->setScale(0);
        body->setTag(bodyTag(lane));
        laneHoldBodies[lane].emplace_back(body);
        // Must stay the body's first child, since placeKeys finds the cap as the front child when
        // the length changes.
        if (Sprite* cap = Sprite::createWithSpriteFrameName("heard.png")) {
            cap->setPosition(body->getContentSize().width / 2, body->getContentSize().height);
            body->addChild(cap);
        }
        nodes.body = body;
    }
    // Added after the body so that the head is drawn over it.
    nodes.key = makeFallingKey(lane, headTag(lane));
}

void Game4KeyLayer::checkKeyEable() {
    // A free lane is marked with its own number and a busy one with 0, so the zeroing keeps old
    // answers from surviving.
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
    laneFree[lane] = session.laneFree(lane, play::toMs(session.now()));
    return laneFree[lane];
}

float Game4KeyLayer::drawnTopY(const Node* body) {
    const Size size = body->getContentSize();
    // The middle of the body's top edge is taken through its rotation and scale into its parent's
    // coordinates, so the value is where the tail is seen.
    return body->getNodeToParentTransform().apply(Vec2(size.width / 2, size.height)).y;
}

int Game4KeyLayer::laneOfKeyTag(int tag) {
    // Only taps and heads count as keys: 230 gives lane 3, while a body's 330 gives 0, as does any
    // other tag.
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (tag == tapTag(lane) || tag == headTag(lane)) {
            return lane;
        }
    }
    return 0;
}

Sprite* Game4KeyLayer::keySprite(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_nodes.size()
               ? m_nodes[static_cast<std::size_t>(index)].key.get()
               : nullptr;
}

int Game4KeyLayer::keyIndexOf(const Node* node) const {
    // `node` must not be null, because an emptied slot would match it; the callers test that
    // first. Bodies are not searched, so a hold is found by its head.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].key.get() == node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Game4KeyLayer::removeKeyMiss(Node* node) {
    if (!node) {
        return;
    }
    // The index is looked up before the miss is reported and the node removed, since it is needed
    // afterwards to empty the slot.
    const int index = keyIndexOf(node);
    if (index >= 0) {
        session.missKey(index);
        showEvents();
    }
    if (node->getParent() == this) {
        // The extra reference keeps the node alive through its removal, whoever else has let go of
        // it.
        RefPtr<Node> keep(node);
        node->removeFromParent();
    }
    if (index >= 0) {
        m_nodes[static_cast<std::size_t>(index)].key = nullptr;
    }
}

// --- What the session did ------------------------------------------------------------------

void Game4KeyLayer::showEvents() {
    // Belongs after each call that makes the session decide something. restartAt and the section's
    // start take the events and drop them instead, which is how the play runs ahead without
    // pictures.
    for (const play::PlayEvent& event : session.takeEvents()) {
        showEvent(event);
    }
}

void Game4KeyLayer::showEvent(const play::PlayEvent& event) {
    using Kind = play::PlayEvent::Kind;
    // An event that is not about a key has a negative index, and a key without a slot has no
    // pictures. Both give null `nodes`, so each case below tests it.
    const std::size_t index = event.key >= 0 ? static_cast<std::size_t>(event.key) : 0;
    KeyNodes* nodes = event.key >= 0 && index < m_nodes.size() ? &m_nodes[index] : nullptr;
    const int lane = event.lane;
    // Outside a finger's press there is no touch, as with a replay's inputs, and an id made from
    // the lane takes its place. Effects can then be found again when that lane is released.
    const int touchId = m_inputTouch ? m_inputTouch->getID() : feedTouchId(lane);
    switch (event.kind) {
    case Kind::KeySpawned:
        buildKeyNodes(event.key);
        return;
    case Kind::KeyJudged: {
        if (!nodes || !nodes->key) {
            showJudgement(event.judgement);
            return;
        }
        // The slot is emptied first so that placeKeys no longer moves the key while it fades out;
        // this reference keeps the sprite alive until removeKey has finished.
        RefPtr<Sprite> key = nodes->key;
        nodes->key = nullptr;
        // Only a tap gets the burst at the key. A hold's head is followed by a glow, which
        // HoldStarted makes.
        if (key->getTag() == tapTag(lane)) {
            touchesEffect(stormActive ? 3 : 2, m_inputTouch, key->getPosition());
        }
        markHitError(event.offsetMs, event.judgement);
        countEarlyLate(event.offsetMs);
        removeKey(key.get());
        showJudgement(event.judgement);
        return;
    }
    case Kind::PressUnjudged:
        touchesEffect(1, m_inputTouch, m_inputPoint);
        return;
    case Kind::KeyMissed:
        if (nodes && nodes->key) {
            // The key leaves the lane's list at once but stays on screen: keyMissed tells
            // placeKeys to let it fall to the lane end and remove it there.
            eraseFromList(laneKeys[lane], nodes->key.get());
            nodes->keyMissed = true;
            if (nodes->key->getTag() == headTag(lane)) {
                // A missed head means the hold cannot be held any more, so the lane's finger is
                // forgotten and the body turns grey.
                laneTouchPoint[lane] = kReleased;
                if (nodes->body) {
                    nodes->body->setState(Scale9Sprite::State::GRAY);
                }
            }
        }
        showJudgement(Judgement::Miss);
        return;
    case Kind::HoldStarted:
        if (nodes && nodes->body) {
            nodes->body->setTag(heldBodyTag(lane));
        }
        laneHoldTouchId[lane] = touchId;
        // A touch id names one finger that is down now; a hold of another lane that still
        // carries it was left by that finger (ids are reused once a finger lifts).
        for (int other = 1; other <= kLanes; ++other) {
            if (other != lane && laneHoldTouchId[other] == touchId) {
                laneHoldTouchId[other] = -1;
            }
        }
        // Kept for releaseTouchesLiftedWhilePaused, which asks the dispatcher whether this very
        // finger is still down after a pause.
        m_holdTouch[lane] = m_inputTouch;
        laneTouchPoint[lane] = m_inputPoint;
        keyLeghtTouch(nullptr, m_inputTouch);
        // The glow carries the lane's tag, by which the release, the end of the hold and a restart
        // each find it.
        if (Node* glow =
                stormActive ? makeEffect("effect/electricize/electricize.ExportJson", "electricize")
                            : makeEffect("effect/green_glow/green_glow.ExportJson", "green_glow")) {
            if (hitKey[lane]) {
                glow->setPosition(hitKey[lane]->getPosition());
            }
            glow->setTag(glowTag(lane));
            addChild(glow, kEffectZ, kFingerName);
        }
        return;
    case Kind::HoldTick:
        showJudgement(Judgement::Perfect);
        return;
    case Kind::HoldEnded:
    case Kind::HoldBroken:
        laneTouchPoint[lane] = kReleased;
        // The finger is free again: its later moves must not steer this lane.
        laneHoldTouchId[lane] = -1;
        if (Node* glow = getChildByTag(glowTag(lane))) {
            glow->removeFromParent();
        }
        if (event.kind == Kind::HoldBroken) {
            showJudgement(Judgement::Miss);
            if (nodes && nodes->body) {
                nodes->body->setState(Scale9Sprite::State::GRAY);
            }
        }
        laneLeghtSpUpdate(lane);
        return;
    case Kind::Recorded:
        showJudgement(event.judgement);
        return;
    case Kind::StormMarkersOn:
    case Kind::StormMarkersOff: {
        const bool storm = event.kind == Kind::StormMarkersOn;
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
        // blinkEffect looks at the marker's visibility, so the loops above have to run first.
        if (storm) {
            blinkEffect(stormMarkOn[0]);
            blinkEffect(stormMarkOn[1]);
        }
        return;
    }
    case Kind::LifeRanOut:
        // Remembered for the play's report, because the play goes on and may still be finished.
        m_noFailed = true;
        log("play: the life ran out; no fail goes on to the song's end");
        return;
    case Kind::SongEndedEarly:
        return;
    case Kind::Won:
        if (!m_setup.counts()) {
            m_sectionDone = true; // a practice or a watched replay: nothing is kept
            return;
        }
        // Inside a frame the end waits for update's last steps. From a touch between frames there
        // is nothing to wait for, so the play ends here.
        if (m_inFrame) {
            m_endDue = EndDue::Won;
        } else {
            gameWin();
        }
        return;
    case Kind::Lost:
        if (!m_setup.counts()) {
            m_sectionDone = true;
            return;
        }
        if (m_inFrame) {
            m_endDue = EndDue::Lost;
        } else {
            gameOver();
        }
        return;
    }
}

// --- Touches and judgement -----------------------------------------------------------------

int Game4KeyLayer::containsTouchLocation(Touch* touch) const {
    // The first box that holds the point wins, so a touch at x 645, where lanes 2 and 3 overlap,
    // counts as lane 2. The result is 0 outside the boxes.
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (laneBox[lane].containsPoint(point)) {
            return lane;
        }
    }
    return 0;
}

void Game4KeyLayer::pressLane(int lane, double ms, Touch* touch, const Vec2& at) {
    if (laneButton[lane]) {
        laneButton[lane]->setSpriteFrame(laneFrame("key_right_%d.png", lane));
    }
    if (!laneKeys[lane].empty()) {
        laneTouchPoint[lane] = at;
    }
    // The touch and its place are lent to showEvent for the length of this call, so effects and
    // holds belong to the finger that made them. The pointer is cleared afterwards because events
    // of a later frame come from no finger.
    m_inputTouch = touch;
    m_inputPoint = at;
    session.press(lane, ms);
    showEvents();
    m_inputTouch = nullptr;
}

void Game4KeyLayer::releaseLane(int lane, double ms, Touch* touch) {
    // Asked before the release, because the session's answer may change with it.
    const bool held = session.holding(lane);
    session.release(lane, ms);
    // The glow of a held lane goes at once; the next hold step judges the release.
    if (Node* glow = getChildByTag(glowTag(lane)); glow && held) {
        glow->removeFromParent();
        laneTouchPoint[lane] = kReleased;
    }
    (void)touch;
    showEvents();
}

void Game4KeyLayer::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (m_setup.mode == PlaySetup::Mode::Watch) {
        return; // a watched replay plays its own inputs
    }
    for (Touch* touch : touches) {
        const Vec2 location = convertToNodeSpace(touch->getLocation());
        const int lane = containsTouchLocation(touch);
        if (lane == 0) {
            return; // the rest of this event is not handled
        }
        // Noted even when the play has ended, so that the lane's picture lights up and goes out
        // with the finger under the banner too.
        m_pressedLanes.emplace_back(touch, lane);
        if (m_ended) {
            if (laneButton[lane]) {
                laneButton[lane]->setSpriteFrame(laneFrame("key_right_%d.png", lane));
            }
            continue;
        }
        RefPtr<Touch> keep(touch);
        pressLane(lane, inputTimeMs(touch->getTimeMs()), touch, location);
    }
}

void Game4KeyLayer::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (m_setup.mode == PlaySetup::Mode::Watch) {
        return; // a watched replay plays its own inputs
    }
    for (Touch* touch : touches) {
        const Vec2 location = convertToNodeSpace(touch->getLocation());
        if (Node* effect = clickEffectOf(touch->getID())) {
            effect->setPosition(location);
        }
        for (int lane = 1; lane <= kLanes; ++lane) {
            if (laneHoldTouchId[lane] != touch->getID()) {
                continue;
            }
            laneTouchPoint[lane] = location;
            const bool inside = laneBox[lane].containsPoint(location);
            // The session is told only when the finger crosses the edge of the lane: its own
            // record of inside or outside is compared with the finger's place, so moves within the
            // lane send nothing.
            if (!m_ended && session.holding(lane) && inside != session.fingerInLane(lane)) {
                if (inside) {
                    session.enter(lane, inputTimeMs(touch->getTimeMs()));
                } else {
                    session.leave(lane, inputTimeMs(touch->getTimeMs()));
                }
                showEvents();
            }
            // HoldStarted leaves a touch id on one lane at most, so the search can stop at the
            // first match.
            break;
        }
    }
}

void Game4KeyLayer::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (m_setup.mode == PlaySetup::Mode::Watch) {
        return; // a watched replay plays its own inputs
    }
    for (Touch* touch : touches) {
        // The lifted fingers are all taken out before the lanes are redrawn. A lane that another
        // finger still presses therefore stays lit.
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
        // The release goes to the lane under the finger as it lifts, not the one it pressed. A
        // hold that the finger slid off was told so by onTouchesMoved.
        const int lane = containsTouchLocation(touch);
        if (lane != 0 && !m_ended) {
            releaseLane(lane, inputTimeMs(touch->getTimeMs()), touch);
        }
    }
}

void Game4KeyLayer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* touch : touches) {
        engine::log("canceID =  %d", touch->getID());
    }
    onTouchesEnded(touches, event);
}

void Game4KeyLayer::laneInput(const play::LaneInput& input) {
    const int lane = input.lane;
    if (lane < 1 || lane > kLanes || m_ended) {
        return;
    }
    const double ms = play::toMs(input.at);
    using Kind = play::LaneInput::Kind;
    // These inputs have no finger, so effects go to the middle of the lane's box: lane 2, from x
    // 350 and 300 wide, gives (500, 100).
    const Vec2 point(laneBox[lane].getMidX(), laneBox[lane].getMidY());
    switch (input.kind) {
    case Kind::Press:
        // Kept apart from the fingers' list, so showPressedLanes can light a lane pressed by the
        // feed as well.
        m_feedPressed[lane] = true;
        pressLane(lane, ms, nullptr, point);
        return;
    case Kind::Release:
        m_feedPressed[lane] = false;
        showPressedLanes();
        if (Node* effect = clickEffectOf(feedTouchId(lane))) {
            effect->removeFromParent();
        }
        releaseLane(lane, ms, nullptr);
        return;
    case Kind::Leave:
    case Kind::Return:
        // Sliding off a held lane and back changes no picture directly, so the session takes the
        // input as it is and the events show what came of it.
        session.input(input);
        showEvents();
        return;
    }
}

int Game4KeyLayer::checkScore(Sprite* key, Touch* touch) {
    if (!key) {
        return 0;
    }
    const int lane = laneOfKeyTag(key->getTag());
    if (lane == 0) {
        return 0;
    }
    // Looked up before the press, since judging a key empties its slot and it could not be found
    // afterwards.
    const int index = keyIndexOf(key);
    pressLane(lane, inputTimeMs(touch ? touch->getTimeMs() : std::nullopt), touch,
              touch ? convertToNodeSpace(touch->getLocation()) : key->getPosition());
    if (index < 0) {
        return 0;
    }
    // The press names just a lane and a time, and the session picks the key. If that was another
    // key of the lane, this one is not judged and the result is 0.
    const play::PlaySession::KeyState& state = session.keys()[static_cast<std::size_t>(index)];
    return state.status == play::PlaySession::KeyState::Status::Judged ? codeOf(state.judgement)
                                                                       : 0;
}

void Game4KeyLayer::addLiveStats() {
    // Beside the score: the accuracy so far, and how many hits came early and late.
    accuracyLabel = Label::create("100.00 %", kHudFont, 26);
    if (accuracyLabel) {
        accuracyLabel->setName("liveAccuracy");
        // Anchored at the right, the text grows to the left as it gets longer and keeps its edge
        // at x 1250.
        accuracyLabel->setAnchorPoint(Vec2(1, 0.5f));
        accuracyLabel->setPosition(1250, 588);
        accuracyLabel->setColor(Color3B(255, 236, 170));
        addChild(accuracyLabel, kPanelZ + 1);
    }
    earlyLateLabel = Label::create("EARLY 0   LATE 0", kHudFont, 18);
    if (earlyLateLabel) {
        earlyLateLabel->setName("earlyLate");
        earlyLateLabel->setAnchorPoint(Vec2(1, 0.5f));
        earlyLateLabel->setPosition(1250, 562);
        earlyLateLabel->setColor(Color3B(200, 220, 255));
        addChild(earlyLateLabel, kPanelZ + 1);
    }
}

void Game4KeyLayer::countEarlyLate(double offsetMs) {
    // Negative offsets are early. With the limit at 20 ms, -20 counts as early, 20 as late, and
    // 19.9 as neither.
    if (offsetMs <= -kEarlyLateMs) {
        ++m_early;
    } else if (offsetMs >= kEarlyLateMs) {
        ++m_late;
    }
    showHitOffset(offsetMs);
}

void Game4KeyLayer::showLiveStats() {
    if (accuracyLabel) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f %%",
                      PlayRules::accuracy(perfectCount, niceCount, greatCount, missCount));
        // The text is compared first because this runs every frame, while the numbers change just
        // when something is judged.
        if (accuracyLabel->getString() != text) {
            accuracyLabel->setString(text);
        }
    }
    if (earlyLateLabel) {
        char text[48];
        std::snprintf(text, sizeof text, "EARLY %d   LATE %d", m_early, m_late);
        if (earlyLateLabel->getString() != text) {
            earlyLateLabel->setString(text);
        }
    }
}

void Game4KeyLayer::showHitOffset(double offsetMs) {
    if (!m_showHitOffsets) {
        return;
    }
    // At most one offset is shown: a new one replaces the last even while that is still fading.
    if (Node* previous = getChildByName("hitOffset")) {
        previous->removeFromParent();
    }
    char text[24];
    // The sign is printed in either direction, and whole ms are enough: -12.4 reads as -12 ms.
    std::snprintf(text, sizeof text, "%+.0f ms", offsetMs);
    if (Label* label = Label::create(text, kHudFont, 24)) {
        label->setName("hitOffset");
        label->setPosition(visibleSize.width / 2, visibleSize.height / 1.5f - 150);
        label->setColor(offsetMs < 0 ? Color3B(120, 200, 255) : Color3B(255, 170, 120));
        label->runAction(
            Sequence::create(DelayTime::create(0.4f), FadeOut::create(0.3f), RemoveSelf::create()));
        addChild(label, kEffectZ);
    }
}

void Game4KeyLayer::showScrollSpeed() {
    if (Node* previous = getChildByName("scrollSpeed")) {
        previous->removeFromParent();
    }
    char text[48];
    std::snprintf(text, sizeof text, "SCROLL %.1f s", m_scrollSeconds);
    if (Label* label = Label::create(text, kHudFont, 26)) {
        label->setName("scrollSpeed");
        label->setPosition(visibleSize.width / 2, visibleSize.height - 120);
        label->runAction(
            Sequence::create(DelayTime::create(0.8f), FadeOut::create(0.4f), RemoveSelf::create()));
        addChild(label, kEffectZ);
    }
}

void Game4KeyLayer::addHitErrorBar() {
    // Under the hit line, two points per ms out to 150 ms each side: the nice and perfect
    // windows as bands, a tick at "on time", each judged press a mark (early left, late right),
    // and a white arrow at the mean of the last kHitErrorMean presses.
    constexpr float kScale = kHitErrorPointsPerMs;
    hitErrorBar = Node::create();
    hitErrorBar->setName("hitErrorBar");
    hitErrorBar->setPosition(640, hitBand.getMinY() - 14);
    auto band = [this](double halfMs, Color4B colour, float height) {
        // A layer is placed by its lower-left corner, so it is moved back by half its size to
        // centre it. The outermost band, 150 ms each way at 2 points per ms, is 600 points wide.
        const float half = static_cast<float>(halfMs) * kScale;
        LayerColor* layer = LayerColor::create(colour, 2 * half, height);
        layer->setPosition(-half, -height / 2);
        hitErrorBar->addChild(layer);
    };
    // Added from the widest to the narrowest, as later bands are drawn over earlier ones.
    band(150.0, Color4B(255, 255, 255, 60), 6);
    band(play::kNiceWindowMs, Color4B(48, 224, 255, 90), 6);
    band(play::kPerfectWindowMs, Color4B(255, 210, 90, 110), 6);
    hitErrorBar->addChild(LayerColor::create(Color4B(255, 255, 255, 230), 2, 18));
    // This moves the tick added on the line above, so nothing may be added to the bar in between.
    // Half of its 2 by 18 points centres it.
    hitErrorBar->getChildren().back()->setPosition(-1, -9);
    LayerColor* mean = LayerColor::create(Color4B(255, 255, 255, 255), 4, 8);
    mean->setName("hitErrorMean");
    mean->setPosition(-2, 10);
    // There is no mean before the first press; markHitError shows the arrow and finds it by name.
    mean->setVisible(false);
    hitErrorBar->addChild(mean);
    addChild(hitErrorBar, 50);
}

void Game4KeyLayer::markHitError(double offsetMs, Judgement judgement) {
    if (hitErrorBar == nullptr) {
        return;
    }
    const Color4B colour = judgement == Judgement::Perfect ? Color4B(255, 220, 110, 255)
                           : judgement == Judgement::Nice  ? Color4B(80, 235, 255, 255)
                                                           : Color4B(255, 80, 190, 255);
    LayerColor* mark = LayerColor::create(colour, 4, 16);
    mark->setName("hitErrorMark");
    // The mark is 4 points wide, hence the 2 taken off: 30 ms early lands at -60 - 2 = -62.
    // Presses beyond 150 ms are drawn at the bar's end.
    mark->setPosition(
        static_cast<float>(std::clamp(offsetMs, -150.0, 150.0)) * kHitErrorPointsPerMs - 2.0f, -8);
    mark->runAction(Sequence::create(FadeOut::create(2.0f), RemoveSelf::create()));
    hitErrorBar->addChild(mark);
    // The true offset goes into the mean, not the clamped one; only the arrow's place is clamped.
    // The list holds at least this entry, so the division below is not by zero.
    m_recentOffsets.push_back(offsetMs);
    if (m_recentOffsets.size() > kHitErrorMean) {
        m_recentOffsets.erase(m_recentOffsets.begin());
    }
    double sum = 0;
    for (double o : m_recentOffsets) {
        sum += o;
    }
    if (Node* mean = hitErrorBar->getChildByName("hitErrorMean")) {
        const double average = sum / double(m_recentOffsets.size());
        mean->setVisible(true);
        mean->setPositionX(
            static_cast<float>(std::clamp(average, -150.0, 150.0)) * kHitErrorPointsPerMs - 2.0f);
    }
}

void Game4KeyLayer::showCombo(Judgement judgement) {
    // The session counts the judgement, and the picture comes from the event it reports for it, so
    // this must not draw one itself.
    session.record(judgement);
    showEvents();
}

void Game4KeyLayer::showJudgement(Judgement judgement) {
    if (judgement == Judgement::None) {
        return;
    }
    // Only one judgement is on screen at a time, so quick hits replace each other instead of
    // piling up.
    if (Node* previous = getChildByName(kPraiseName)) {
        previous->removeFromParent();
    }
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
        // The picture rises 10 points while it appears and grows for 0.1 s, fades to 100 over 0.3
        // s and then removes itself, 0.4 s in all. The number below is its child and goes with it.
        picture->runAction(
            Sequence::create(Spawn::create(MoveTo::create(0.1f, at + Vec2(0, 10)),
                                           FadeIn::create(0.1f), ScaleTo::create(0.1f, 1.0f)),
                             FadeTo::create(0.3f, 100), RemoveSelf::create()));

        if (judgement != Judgement::Miss) {
            // Indexed by codeOf(judgement), so the order of these files has to follow the codes.
            // The empty first entry stands for code 0.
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
    // The burst and the storm effect remove themselves after 0.2 s and 0.1 s. The click effect
    // gets no such action: it follows its finger and is removed when that lifts.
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
    // Without a touch the lane is worked out from the effect's place, so that the tag matches the
    // one laneInput looks for on release. A place outside the boxes counts as lane 1.
    int lane = 0;
    for (int candidate = 1; candidate <= kLanes && touch == nullptr; ++candidate) {
        if (laneBox[candidate].containsPoint(position)) {
            lane = candidate;
        }
    }
    effect->setTag(fingerTag(touch ? touch->getID() : feedTouchId(std::max(lane, 1))));
    addChild(effect, kEffectZ, kFingerName);
}

void Game4KeyLayer::removeKey(Sprite* key) {
    if (!key) {
        return;
    }
    // The sprite shrinks and fades for 0.1 s before it leaves the scene, but it leaves the lane's
    // list and its slot at once. The rest of the field therefore treats it as gone already.
    key->stopAllActions();
    key->runAction(Sequence::create(
        Spawn::create(FadeOut::create(0.1f), ScaleTo::create(0.1f, 0.2f)), RemoveSelf::create()));
    const int lane = laneOfKeyTag(key->getTag());
    if (lane != 0) {
        eraseFromList(laneKeys[lane], key);
    }
    const int index = keyIndexOf(key);
    if (index >= 0) {
        m_nodes[static_cast<std::size_t>(index)].key = nullptr;
    }
}

void Game4KeyLayer::showPressedLanes() {
    // Everything is set to grey first and then lit again from the two records of pressed lanes, so
    // two fingers on one lane, or a finger and the feed, do not switch each other off.
    resetKeyState();
    for (const auto& [touch, lane] : m_pressedLanes) {
        if (laneButton[lane]) {
            laneButton[lane]->setSpriteFrame(laneFrame("key_right_%d.png", lane));
        }
    }
    for (int lane = 1; lane <= kLanes; ++lane) {
        if (m_feedPressed[lane] && laneButton[lane]) {
            laneButton[lane]->setSpriteFrame(laneFrame("key_right_%d.png", lane));
        }
    }
}

Node* Game4KeyLayer::clickEffectOf(int touchId) const {
    for (Node* child : getChildren()) {
        if (child->getTag() != fingerTag(touchId)) {
            continue;
        }
        // The hit effects carry the same finger tag, so the tag alone is not enough. The
        // armature's name picks out the click effect.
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

void Game4KeyLayer::keyLeghtTouch(Sprite*, Touch*) {
    // The hold itself is the session's: a judged head whose body is on the field holds it from
    // the press on, one step every 150 ms of song. The pictures are made by its events.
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
    // Clears up only after a hold, so calling it while the lane is still held, or twice in a row,
    // does no harm.
    if (session.holding(lane)) {
        return;
    }
    laneHoldTouchId[lane] = -1;
    if (Node* glow = getChildByTag(glowTag(lane))) {
        glow->removeFromParent();
    }
}

// --- Display -------------------------------------------------------------------------------

void Game4KeyLayer::blinkEffect(Node* node) {
    if (!node) {
        return;
    }
    // Callers set the visibility first: a hidden marker has its blinking stopped, and a visible
    // one goes through a 2 s round of fades until it is stopped.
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
    // A shake already running is stopped, and the new one is built around the stored resting
    // place. Starting from the keyboard's present place would let quick misses push it away bit by
    // bit.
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
    // The lanes of the whole chart are drawn now, as the keys would spawn, so the play's chart,
    // lanes and replay are known before its first frame.
    PlaySetup drawn = m_setup;
    drawn.chart = chart;
    // A seed in the set-up wins. Without one, the same-lanes setting takes a seed from the song,
    // so that the song gets the same lanes each time.
    if (!drawn.seed && GameSettings::load().sameLanes) {
        drawn.seed = m_setup.songSeed();
    }
    if (drawn.lanes && drawn.lanes->size() != chart.size()) {
        drawn.lanes.reset(); // lanes of another chart (a chart given after set-up): drawn anew
    }
    play::PlaySession::Options options;
    options.noFail = m_setup.noFail ? *m_setup.noFail : GameSettings::noFail();
    options.rate = GameSettings::clampRate(m_setup.rate);
    // The song at the rate, when the host's player can stretch it; else the play is at 1.
    const double hostRate = Lumo_MusicManager::getMusicRate();
    // The rate is set also when this play is at 1 but the player still stands at another rate from
    // before. The player is then asked what it really does: if 1.5 was wanted and it answers 1.0,
    // the play goes on at 1, so keys and sound stay together.
    if (options.rate != 1.0 || (hostRate > 0 && hostRate != 1.0)) {
        Lumo_MusicManager::setMusicRate(options.rate);
        const double now = Lumo_MusicManager::getMusicRate();
        if (std::abs(now - options.rate) > 0.001) {
            engine::logWarning("play: the song player cannot play at %.2fx; the play is at 1x",
                               options.rate);
            options.rate = 1.0;
        }
    }
    m_setup.rate = options.rate;
    if (m_setup.mode == PlaySetup::Mode::Practice) {
        options.noFail = true; // a practice is never lost
    }
    m_setup.noFail = options.noFail; // as the replay records it
    session.setSpawnOffset(spawnOffsetMs);
    // Gives the keys with their lanes and writes the seed that drew them to m_seed, which
    // reportPlay hands on.
    m_sessionKeys = playKeysOf(drawn, false, &m_seed, spawnOffsetMs);
    if (m_setup.mode == PlaySetup::Mode::Practice) {
        // The section's keys only, with the lanes a whole play of the same seed draws.
        for (play::PlayKey& key : m_sessionKeys) {
            // Keys outside the section are marked and not erased, so indices and lanes stay those
            // of the whole chart. Both limits belong to the section, and an upper limit of 0
            // leaves it open.
            const double moment = key.time - play::kHitLeadMs;
            if (moment < m_setup.practiceFromMs ||
                (m_setup.practiceToMs > 0 && moment > m_setup.practiceToMs)) {
                key.fate = play::PlayKey::Fate::NoKey;
            }
        }
    }
    // Kept with m_sessionKeys so that restartAt can begin the same play again without a new draw.
    m_sessionOptions = options;
    session.begin(m_sessionKeys, options);
    if (m_setup.mode == PlaySetup::Mode::Watch) {
        setInputFeed([this](Game4KeyLayer& field, double upto) {
            const play::Micros until = play::toMicros(upto);
            const auto& inputs = m_setup.watchInputs;
            // Feeds each input up to and including the given time once, in order. m_watchNext
            // remembers the place between frames, and restartAt moves it when the viewer seeks.
            while (m_watchNext < inputs.size() && inputs[m_watchNext].at <= until) {
                field.laneInput(inputs[m_watchNext++]);
            }
        });
    }

    const std::string url = m_setup.source == PlaySetup::Source::None ? songURL : m_setup.songURL();
    Lumo_MusicManager::initPlayerWithURL(url.c_str());
    if (m_setup.mode == PlaySetup::Mode::Practice) {
        computePracticeEnd();
        const double lead = sectionStartMs();
        if (lead > 0) {
            // The offset is added here because readSongClock takes it off again: a start at 28,000
            // with an offset of 20 at a rate of 1.5 seeks to 28.03 s, which reads back as 28,000.
            Lumo_MusicManager::seekMusic((lead + m_songOffsetMs * options.rate) / 1000.0);
            m_clockMs = lead;
            session.advanceTo(lead);
            // What the session decided on the way to the start is dropped, so it leaves no
            // pictures.
            session.takeEvents();
        }
    }
    Lumo_MusicManager::playMusic();
    scheduleUpdate();
    showModeBanner();
    for (Node* marker : stormMarkOn) {
        if (marker) {
            marker->setVisible(false);
        }
    }
    for (Node* marker : stormMarkOff) {
        if (marker) {
            marker->setVisible(true);
            blinkEffect(marker);
        }
    }
}

// --- Practice and watching a replay -------------------------------------------------------

double Game4KeyLayer::sectionStartMs() const {
    // A section from 30,000 ms starts at 28,000, while one from 1,500 starts at the beginning of
    // the song.
    return std::max(0.0, m_setup.practiceFromMs - kPracticeLeadMs);
}

void Game4KeyLayer::computePracticeEnd() {
    // A section that ends before the song does is done once its last key is past every window
    // and its last hold has ended.
    m_practiceEndMs = 0;
    // An open section keeps an end of 0, and update then leaves the end to the session.
    if (m_setup.practiceToMs <= 0) {
        return;
    }
    for (const auto& key : session.keys()) {
        if (key.status != play::PlaySession::KeyState::Status::NoKey) {
            // For each key the later of the two times counts, so a hold that reaches past the
            // section is played out. With a section to 40,000 and a last body gone at 41,200, the
            // end is 41,700. The session has to have begun, as the times are read from it.
            m_practiceEndMs =
                std::max(m_practiceEndMs, play::toMs(std::max(key.miss, key.bodyGone)));
        }
    }
    m_practiceEndMs = std::max(m_practiceEndMs, m_setup.practiceToMs) + 500.0;
}

void Game4KeyLayer::restartAt(double songMs) {
    // Every picture of the play goes; the play starts again and runs, without pictures, to
    // `songMs` (a watched replay's inputs up to then included), and the song goes on from there.
    for (KeyNodes& nodes : m_nodes) {
        if (nodes.key) {
            nodes.key->removeFromParent();
        }
        if (nodes.body) {
            nodes.body->removeFromParent();
        }
    }
    m_nodes.clear();
    for (int lane = 1; lane <= kLanes; ++lane) {
        laneKeys[lane].clear();
        laneHoldBodies[lane].clear();
        laneHoldTouchId[lane] = -1;
        laneTouchPoint[lane] = kReleased;
        if (Node* glow = getChildByTag(glowTag(lane))) {
            glow->removeFromParent();
        }
    }
    // Several effects can share this name, so the search is repeated until none is left.
    while (Node* effect = getChildByName(kFingerName)) {
        effect->removeFromParent();
    }
    if (Node* picture = getChildByName(kPraiseName)) {
        picture->removeFromParent();
    }
    m_feedPressed.fill(false);
    m_nextDrawn = 0;
    m_songEnded = false;
    m_noFailed = false;
    m_early = 0;
    m_late = 0;
    songMs = std::max(0.0, songMs);
    // Time in a session only goes forward, so going back means a new one with the same keys and
    // options. The spawn offset is set again because the new session does not have it.
    session = play::PlaySession();
    session.setSpawnOffset(spawnOffsetMs);
    session.begin(m_sessionKeys, m_sessionOptions);
    m_watchNext = 0;
    const auto& inputs = m_setup.watchInputs;
    while (m_setup.mode == PlaySetup::Mode::Watch && m_watchNext < inputs.size() &&
           inputs[m_watchNext].at <= play::toMicros(songMs)) {
        // Goes straight to the session and not through laneInput, which would light lanes and draw
        // effects for inputs long past.
        session.input(inputs[m_watchNext++]);
    }
    session.advanceTo(songMs);
    session.takeEvents();
    // Set outright because readSongClock would not take the clock back. The song is moved with the
    // offset added, as at the start of a section.
    m_clockMs = songMs;
    Lumo_MusicManager::seekMusic((songMs + m_songOffsetMs * m_sessionOptions.rate) / 1000.0);
    if (!m_watchPaused) {
        Lumo_MusicManager::playMusic(); // also when the song had played to its end
    }
    if (m_setup.mode == PlaySetup::Mode::Practice) {
        computePracticeEnd();
    }
    // The events that would have switched the markers were dropped, so their state is read from
    // the session.
    const bool storm = session.stormMarkersShown();
    for (Node* marker : stormMarkOn) {
        if (marker) {
            marker->setVisible(storm);
        }
    }
    for (Node* marker : stormMarkOff) {
        if (marker) {
            marker->setVisible(!storm);
        }
    }
    showPressedLanes();
    if (scoreLabel) {
        scoreLabel->setString(formatInt(score));
    }
    setLifeProgress(static_cast<float>(life));
    setPowerProgress(power);
    // Needs the new clock and the emptied slots: it builds the keys that are falling at this
    // moment and puts them in place.
    placeKeys();
    showLiveStats();
    showModeProgress();
}

void Game4KeyLayer::sectionDone() {
    if (m_setup.mode == PlaySetup::Mode::Practice && m_setup.practiceLoop) {
        ++m_loops;
        restartAt(sectionStartMs());
        return;
    }
    leavePlay();
}

void Game4KeyLayer::leavePlay() {
    // Keeps a second call from replacing the scene again while the fade is still running.
    if (m_ended) {
        return;
    }
    m_ended = true;
    unscheduleUpdate();
    Lumo_MusicManager::stopMusic();
    Director::getInstance()->replaceScene(TransitionFade::create(0.3f, GameMainScene::create()));
}

void Game4KeyLayer::watchSeek(double seconds) {
    if (m_setup.mode != PlaySetup::Mode::Watch || m_ended) {
        return;
    }
    const double end = std::max(m_setup.watchSongEndMs, m_songLengthMs);
    // A jump ends at least 500 ms before the end, so the replay is still running afterwards: with
    // an end at 120,000, 5 s on from 118,000 gives 119,500. Backwards it stops at 0.
    restartAt(std::clamp(m_clockMs + seconds * 1000.0, 0.0, std::max(0.0, end - 500.0)));
}

void Game4KeyLayer::watchPause(bool on) {
    // Asking for the state it already has does nothing, so pause and resume stay in pairs.
    if (m_setup.mode != PlaySetup::Mode::Watch || m_ended || on == m_watchPaused) {
        return;
    }
    m_watchPaused = on;
    if (on) {
        pause();
        pauseKeyAtion();
        Lumo_MusicManager::pauseMusic();
    } else {
        resume();
        resumeKeyAtion();
        Lumo_MusicManager::playMusic();
    }
    showModeProgress();
}

void Game4KeyLayer::showModeBanner() {
    if (m_setup.mode == PlaySetup::Mode::Play) {
        return;
    }
    // Under the song's progress bar, between the panels.
    if (Label* label = Label::create("", kHudFont, 20)) {
        label->setName("modeBanner");
        label->setPosition(visibleSize.width / 2, visibleSize.height - 50);
        label->setColor(Color3B(150, 255, 200));
        addChild(label, kPanelZ + 1);
    }
    if (m_setup.mode == PlaySetup::Mode::Watch) {
        if (Label* hints =
                Label::create("Space pause   \u2190 \u2192 5 s   Esc leave", kHudFont, 15)) {
            hints->setName("modeHints");
            hints->setPosition(visibleSize.width / 2, visibleSize.height - 74);
            hints->setColor(Color3B(200, 220, 255));
            addChild(hints, kPanelZ + 1);
        }
    }
    showModeProgress();
}

void Game4KeyLayer::showModeProgress() {
    auto* label = dynamic_cast<Label*>(getChildByName("modeBanner"));
    // In a normal play there is no banner, so the call that update makes each frame ends here.
    if (label == nullptr) {
        return;
    }
    std::string text;
    if (m_setup.mode == PlaySetup::Mode::Practice) {
        // A section from 30 s to 45 s, in its second round at a rate of 1.5, reads PRACTICE
        // 0:30–0:45  LOOP 2  1.5x. The counter starts at 0, hence the 1 added.
        text = "PRACTICE " + clockText(m_setup.practiceFromMs);
        if (m_setup.practiceToMs > 0) {
            text += "\u2013" + clockText(m_setup.practiceToMs);
        }
        if (m_setup.practiceLoop) {
            text += "  LOOP " + std::to_string(m_loops + 1);
        }
        if (m_setup.rate != 1.0) {
            char rate[16];
            std::snprintf(rate, sizeof rate, "  %.1fx", m_setup.rate);
            text += rate;
        }
    } else {
        text = std::string(m_watchPaused ? "REPLAY PAUSED  " : "REPLAY  ") + clockText(m_clockMs) +
               " / " + clockText(std::max(m_setup.watchSongEndMs, m_songLengthMs));
    }
    if (label->getString() != text) {
        label->setString(text);
    }
}

bool Game4KeyLayer::watchKey(EventKeyboard::KeyCode key) {
    // The result says whether the key was used, and the listener stops the event only then. Before
    // the session begins and after the end, keys pass through.
    if (m_setup.mode != PlaySetup::Mode::Watch || m_ended || !session.begun()) {
        return false;
    }
    using Key = EventKeyboard::KeyCode;
    switch (key) {
    case Key::KEY_SPACE:
        watchPause(!m_watchPaused);
        return true;
    case Key::KEY_LEFT_ARROW:
        watchSeek(-5.0);
        return true;
    case Key::KEY_RIGHT_ARROW:
        watchSeek(5.0);
        return true;
    case Key::KEY_ESCAPE:
    case Key::KEY_BACKSPACE:
        if (m_watchPaused) {
            resume();
        }
        leavePlay();
        return true;
    default:
        return false;
    }
}

void Game4KeyLayer::stepSongOffset(int direction) {
    constexpr double kStepMs = 5.0;
    constexpr double kLimitMs = 300.0;
    // The old value is first brought onto the 5 ms grid and then moved: 12 and a step up gives 10
    // + 5 = 15. A raised offset takes the song's clock back, so m_clockMs stands still until the
    // song has caught up.
    m_songOffsetMs = std::clamp(
        std::round(m_songOffsetMs / kStepMs) * kStepMs + direction * kStepMs, -kLimitMs, kLimitMs);
    PlayHistory* history = PlayHistory::installed();
    if (history != nullptr && m_setup.source != PlaySetup::Source::None &&
        !history->setSongOffsetMs(songIdOf(m_setup), m_songOffsetMs)) {
        engine::logWarning("play: the song's offset could not be kept");
    }
}

void Game4KeyLayer::changeScroll(int steps) {
    const double next =
        GameSettings::clampScroll(m_scrollSeconds + steps * GameSettings::kScrollStep);
    // At either limit the clamp gives the same value back, so nothing is saved, recorded or shown.
    if (next == m_scrollSeconds) {
        return;
    }
    m_scrollSeconds = next;
    GameSettings settings = GameSettings::load();
    settings.scrollSeconds = next;
    settings.save();
    // Recorded with its song time so that a replay can draw the same change at the same moment. A
    // set-up that brings its own changes keeps those instead.
    if (session.begun() && !m_ended && m_setup.scrollChanges.empty()) {
        m_scrollChanges.push_back({play::toMicros(m_clockMs), next});
    }
    showScrollSpeed();
    placeKeys();
}

void Game4KeyLayer::powerUpdate(float) {
    setPowerProgress(power);
}

void Game4KeyLayer::setLifeProgress(float value) {
    if (lifeBar) {
        lifeBar->setPercent(PlayRules::lifeShown(value));
    }
}

void Game4KeyLayer::setPowerProgress(float value) {
    if (powerBar) {
        powerBar->setPercent(std::clamp(value, 0.0f, 100.0f));
    }
}

void Game4KeyLayer::setMusicProgress(float value) {
    if (musicBar) {
        musicBar->setPercent(value);
    }
}

bool Game4KeyLayer::checkGameWin() {
    return session.won();
}

void Game4KeyLayer::gameWin() {
    if (m_ended) {
        return;
    }
    // Set first, because the input handlers and a second end both look at it. The play's numbers
    // are in UserData before the banner is made, and so before the results scene is.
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
    if (m_ended) {
        return;
    }
    m_ended = true;
    if (!GameSettings::freePlay()) { // free play: a lost play costs no life
        UserData* record = UserData::getInstance();
        // saveGameTime is called only when this loss leaves exactly 4 lives, as in going from 5 to
        // 4; a loss from 4 to 3 does not call it.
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
    // Removes the keys still in the lane lists. Missed keys that are still falling are not in
    // them, so the loop over the slots below takes those out.
    stopKeyAtion();
    // The hold bodies go with their keys: left standing they would show through the banner.
    for (int lane = 1; lane <= kLanes; ++lane) {
        for (const auto& body : laneHoldBodies[lane]) {
            body->stopAllActions();
            body->removeFromParent();
        }
        laneHoldBodies[lane].clear();
    }
    for (KeyNodes& nodes : m_nodes) {
        if (nodes.key && nodes.keyMissed) {
            nodes.key->removeFromParent();
        }
        // Each slot drops its references, so no picture is kept by m_nodes once the play is over.
        nodes = KeyNodes();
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
    // The pause button and the keys come here directly with a null event, and the custom event
    // comes through its listener, so the argument is not used.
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
    // The event's user data is a whole number carried in the pointer itself, not an address to
    // read from. It becomes the new spawn offset in ms, and without an event the offset is 0.
    spawnOffsetMs = event ? static_cast<int>(reinterpret_cast<intptr_t>(event->getUserData())) : 0;
    session.setSpawnOffset(spawnOffsetMs);
    resume();
    resumeKeyAtion();
    // Comes after resume, so the field is running again, and before the song goes on, so a release
    // is timed at the place where the song stood still.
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
        // A lane without a remembered finger, such as one held by the feed, is left alone, and so
        // is one whose finger is still down.
        if (!m_holdTouch[lane] || dispatcher.isTouchDown(m_holdTouch[lane].get())) {
            continue;
        }
        m_holdTouch[lane] = nullptr;
        if (session.holding(lane) && !m_ended) {
            releaseLane(lane, inputTimeMs(std::nullopt), nullptr);
        }
    }
}

void Game4KeyLayer::menuPauseCallBack(Ref*) {
    // The game's click sound, as for every button.
    AudioEngine::getInstance()->playEffect("buttonEff.mp3", false, 1.0f, 0.0f, 1.0f);
    gamePause(nullptr);
}

void Game4KeyLayer::saveData() {
    if (!m_setup.counts()) {
        return; // a practice or a watched replay keeps nothing
    }
    UserData* record = UserData::getInstance();
    record->setPixNum(chartSize);
    record->setMissKeyNum(missCount);
    record->setPerfectNum(perfectCount);
    record->setNiceNum(niceCount);
    record->setGreatNum(greatCount);
    record->setStormNum(stormCount);
    record->setScore(score);
    // The best score of the song at the difficulty played (each difficulty keeps its own).
    record->saveBestScore(songURL, songLevel, score);
}

void Game4KeyLayer::reportPlay(bool won) {
    if (!m_setup.counts()) {
        return;
    }
    // The copy takes the chart really played and the scroll changes made on the way, so the
    // summary describes this play and m_setup stays as it was.
    PlaySetup played = m_setup;
    played.chart = chart;
    if (m_setup.scrollChanges.empty()) {
        played.scrollChanges = m_scrollChanges;
    }
    // The song's end is passed only if it was reached, so a play lost earlier carries none.
    PlaySummary play = summaryOf(session, PlayHistory::selectedSong(), won, played, m_seed,
                                 m_songEnded ? std::optional<double>(m_songEndMs) : std::nullopt);
    play.chartSize = chartSize;
    play.level = m_setup.level;
    play.noFail = m_noFailed;
    // Set after the fields above are filled in, and also when no history is installed, so the
    // latest play can be read there either way.
    PlayHistory::lastPlay() = play;
    if (PlayHistory* history = PlayHistory::installed()) {
        history->recordPlay(play);
    }
}
