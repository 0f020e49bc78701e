// The desktop game's set-up, frame loop, input and dialogs.
#include "platform/desktop/app/DesktopGame.h"

#include "Classes/Game/settings/GameSettings.h"

#include "Classes/Game/app/GameLoadingScene.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/menus/RanksLayer.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/PlayRescore.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Game/results/ResultsScene.h"
#include "Classes/Game/settings/SettingsScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/director/Application.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/TextInput.h"
#include "engine/core/nodes/Scene.h"
#include "engine/files/FileUtils.h"
#include "engine/host/NativeHostRegistry.h"
#include "engine/storage/UserDefault.h"
#include "engine/text/FontRasterizer.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/widgets/ListView.h"
#include "media/SongAnalyzer.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/MixerAudioBackend.h"
#include "media/mixer/SongStream.h"
#include "platform/desktop/app/DesktopPlayHistory.h"
#include "platform/desktop/app/LoopClock.h"
#include "platform/desktop/app/QuitQuestion.h"
#include "platform/desktop/app/Replay.h"
#include "platform/desktop/app/SdlWindowView.h"
#include "platform/desktop/audio/AudioDevice.h"
#include "platform/desktop/audio/NullAudioDevice.h"
#include "platform/desktop/host/DataPaths.h"
#include "platform/desktop/host/DesktopHost.h"
#include "platform/desktop/input/EventStamper.h"
#include "platform/desktop/render/FrameTarget.h"
#include "platform/desktop/render/PngWriter.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

namespace desktop {

namespace {

// The mixer runs at the rate of the songs the game ships, so they play without resampling.
constexpr int kMixerRate = 44100;
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kUnsavedTip = "Progress cannot be saved";
// The settings file is read-only: the player's wish that it stays as it is.
constexpr const char* kReadOnlyTip = "The settings file is read-only: progress is not kept";

const char* gradeLetters(int rank) {
    static const char* const kLetters[] = {"D", "C", "B", "A", "S", "SS", "SSS"};
    return rank >= 0 && rank <= 6 ? kLetters[rank] : "";
}

bool isBuiltinIndex(const std::string& s, int& index) {
    if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    index = std::stoi(s);
    return index >= 0 && index < MusicCatalogue::kBuiltinSongCount;
}

} // namespace

DesktopGame::DesktopGame(DesktopOptions options, Clock::time_point started)
    : m_options(std::move(options)), m_started(started) {}

DesktopGame::~DesktopGame() {
    tearDown();
}

bool DesktopGame::setUp() {
    // Data folder and settings store, before anything reads the record.
    const std::string dataDir = DataPaths::dataDir(m_options.dataDir);
    if (!DataPaths::ensureDir(dataDir)) {
        std::fprintf(stderr, "fallbeat: cannot use the data folder %s\n", dataDir.c_str());
        return false;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = DataPaths::packageRoot(m_options.packageRoot);
    std::error_code ec;
    if (!std::filesystem::is_directory(root + "/res", ec)) {
        std::fprintf(stderr, "fallbeat: no game package (res/) under %s; set FALLBEAT_ROOT\n",
                     root.c_str());
        return false;
    }
    engine::log("desktop: game package %s", root.c_str());
    files->setDefaultResourceRootPath(root);
    files->setWritablePath(dataDir + "/");
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setStorePath(dataDir + "/" + engine::UserDefault::kDefaultFileName);
    if (m_options.audioOffsetMs) {
        store->setDoubleForKey(DesktopOptions::kAudioOffsetKey, *m_options.audioOffsetMs);
        store->flush();
    }
    double offsetMs = store->getDoubleForKey(DesktopOptions::kAudioOffsetKey, 0.0);
    if (!DesktopOptions::isAudioOffsetValid(offsetMs)) {
        engine::logWarning("desktop: the stored audio offset %g ms in %s is not from -500 to 500 "
                           "ms; ignored (set it again with --audio-offset)",
                           offsetMs, store->getStorePath().c_str());
        offsetMs = 0.0;
    }

    if (!m_options.inputFile.empty()) {
        std::string error;
        auto script = InputScript::load(m_options.inputFile, error);
        if (!script) {
            std::fprintf(stderr, "fallbeat: --input %s\n", error.c_str());
            return false;
        }
        m_script = std::move(*script);
    }
    if (!m_options.recordFile.empty()) {
        m_record.open(m_options.recordFile, std::ios::binary | std::ios::trunc);
        if (!m_record) {
            std::fprintf(stderr, "fallbeat: cannot write --record %s\n",
                         m_options.recordFile.c_str());
            return false;
        }
        m_record << "# fallbeat input: ms key down|up NAME, ms touch down|move|up ID X Y, "
                    "ms wheel X Y STEPS, ms text TEXT\n";
    }

    m_clock = m_options.clock ? m_options.clock : LoopClock::steady();
    // The clock input is stamped on: headless, the virtual clock of the frame being fed; in the
    // window, the loop's clock.
    m_previousEventClock = engine::EventClock::setSource(
        m_options.headless
            ? engine::EventClock::Source([this] { return m_inputNowMs; })
            : engine::EventClock::Source([clock = m_clock] { return clock->nowMs(); }));
    m_eventClockSet = true;
    if (!m_options.headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr,
                         "fallbeat: no display (%s); run `fallbeat --headless --autoplay play 0` "
                         "to play without one\n",
                         SDL_GetError());
            return false;
        }
        m_sdlVideo = true;
        m_stamper = std::make_unique<EventStamper>([clock = m_clock] { return clock->nowMs(); });
        engine::View::setFactory(
            [this](const std::string& title, const engine::Rect& rect, float zoom) {
                m_window = SdlWindowView::create(title, rect, zoom, true, m_options.renderer);
                if (m_window != nullptr) {
                    m_stamper->watchWindow(m_window->window());
                    engine::log("desktop: input times %s",
                                m_stamper->mapsWindowTimes()
                                    ? "from the X server's event times"
                                    : "from when SDL queued each event (no X11 event times)");
                }
                return static_cast<engine::View*>(m_window);
            });
    }
    engine::TextRasterizer::setInstance(std::make_unique<engine::FontRasterizer>());

    // Sound: the mixer on a device (virtual clock headless), the engine's players on the mixer.
    m_mixer = std::make_unique<media::Mixer>(kMixerRate);
    if (m_options.headless || !m_clock->isSteady()) {
        m_device = std::make_unique<NullAudioDevice>(*m_mixer, NullAudioDevice::Pace::Virtual);
    } else {
        m_device = AudioDevice::openBest(*m_mixer);
    }
    m_mixer->setUserOffset(offsetMs / 1000.0);
    engine::AudioEngine::getInstance()->setBackend(
        std::make_unique<media::MixerAudioBackend>(*m_mixer));

    DesktopHostConfig config;
    config.dataDir = dataDir;
    config.musicDir = DataPaths::musicDir(m_options.musicDir);
    // A run on the virtual clock or from a script waits for MY MUSIC's scan: the same input
    // gives the same run, whatever the scan thread's speed.
    config.scanWaits = m_options.headless || !m_options.inputFile.empty();
    config.quit = [this] { m_quit = true; };
    // The quit question is the game's own dialog, in the window and headless alike (an input
    // script answers it there); it quits later, when the player confirms.
    config.confirmQuit = [this] { return confirmQuit(); };
    if (!m_options.headless) {
        config.showLeaderboards = [this](const std::string& t) { showLeaderboards(t); };
    } else if (m_options.json) {
        // Standard output carries the one JSON object; the table goes to the log's stream.
        config.showLeaderboards = [](const std::string& t) { std::fputs(t.c_str(), stderr); };
    }
    m_host = std::make_unique<DesktopHost>(*m_mixer, config);
    m_host->registerMethods(engine::NativeHostRegistry::shared());
    // Every finished play goes into the host's score history.
    m_history = std::make_unique<DesktopPlayHistory>(*m_host);
    PlayHistory::install(m_history.get());

    // The settings screen's offset and fullscreen act on the mixer and the window; the volumes
    // reach the mixer through the engine's players.
    GameSettings::setPlatformHook([this](const GameSettings& settings) {
        m_mixer->setUserOffset(settings.audioOffsetMs / 1000.0);
        InputMapper::setLaneKeys(InputMapper::laneKeysFromNames(settings.laneKeys));
        if (m_window != nullptr) {
            m_window->setFullscreen(settings.fullscreen);
        }
    });

    engine::Application& app = engine::Application::getInstance();
    app.setDelegate(&m_delegate);
    if (!app.launch()) {
        std::fprintf(stderr, "fallbeat: the game could not start (see the log above)\n");
        return false;
    }
    GameSettings settings = GameSettings::load();
    settings.audioOffsetMs = offsetMs; // as checked above, with its warning
    settings.apply();
    if (m_options.autoplay) {
        m_bot = std::make_unique<AutoPlayer>();
    }
    m_device->start();
    m_ready = true;
    // The first frame counts one frame interval, as every later one does.
    updatePacing();
    m_lastFrameMs = m_clock->nowMs() - (m_options.headless ? 0.0 : m_pacing.intervalMs);
    return true;
}

void DesktopGame::tearDown() {
    GameSettings::setPlatformHook(nullptr);
    if (m_device) {
        m_device->stop();
    }
    m_bot.reset();
    // Scenes and the view (the window) first, while the host still answers; then every service,
    // newest first: the store is flushed, the audio backend (it refers to the mixer) and the
    // text service (it needs SDL) go.
    engine::shutdown();
    m_window = nullptr;
    m_stamper.reset();
    if (m_eventClockSet) {
        engine::EventClock::setSource(std::move(m_previousEventClock));
        m_eventClockSet = false;
    }
    PlayHistory::install(nullptr);
    m_history.reset();
    m_host.reset();
    m_device.reset();
    m_mixer.reset();
    if (m_sdlVideo) {
        // SDL_Quit also closes SDL's session-bus connection, which subsystem shutdown leaves.
        SDL_Quit();
        m_sdlVideo = false;
    }
    m_ready = false;
}

void DesktopGame::dispatch(const InputAction& action) {
    engine::Director* director = engine::Director::getInstance();
    engine::EventDispatcher& events = director->getEventDispatcher();
    using Kind = InputAction::Kind;
    if (action.kind == Kind::ToggleFullscreen) {
        if (m_window != nullptr) {
            m_window->toggleFullscreen();
            // The settings screen shows and keeps what F11 chose.
            GameSettings settings = GameSettings::load();
            settings.fullscreen = m_window->isFullscreen();
            settings.save();
        }
        return;
    }
    if (action.kind == Kind::Wheel) {
        engine::Vec2 at(action.touch.x, action.touch.y);
        if (!action.design && director->getView() != nullptr) {
            if (m_window != nullptr) {
                at.x *= m_window->pixelRatioX();
                at.y *= m_window->pixelRatioY();
            }
            at = director->getView()->convertScreenToDesign(at);
        }
        if (m_record.is_open()) {
            ScriptEvent e;
            e.ms = scriptMsOf(action.timeMs);
            e.kind = ScriptEvent::Kind::Wheel;
            e.x = at.x;
            e.y = at.y;
            e.steps = action.wheel;
            record(e);
        }
        events.handleMouseScroll(at, action.wheel, action.timeMs);
        return;
    }
    if (action.kind == Kind::Text) {
        if (m_record.is_open()) {
            ScriptEvent e;
            e.ms = scriptMsOf(action.timeMs);
            e.kind = ScriptEvent::Kind::Text;
            e.text = action.text;
            record(e);
        }
        engine::dispatchTextInput(events, action.text);
        return;
    }
    if (action.kind == Kind::KeyPressed || action.kind == Kind::KeyReleased) {
        events.handleKey(action.key, action.kind == Kind::KeyPressed, action.timeMs);
        return;
    }
    engine::TouchPoint p = action.touch;
    p.timeMs = action.timeMs;
    if (!action.design && m_window != nullptr) {
        p.x *= m_window->pixelRatioX();
        p.y *= m_window->pixelRatioY();
    }
    if (!action.design && m_record.is_open() && director->getView() != nullptr) {
        // Mouse and fingers are written at design points; lane keys are written as their keys.
        const engine::Vec2 at = director->getView()->convertScreenToDesign({p.x, p.y});
        ScriptEvent e;
        e.ms = scriptMsOf(action.timeMs);
        e.kind = action.kind == Kind::TouchBegan   ? ScriptEvent::Kind::TouchDown
                 : action.kind == Kind::TouchMoved ? ScriptEvent::Kind::TouchMove
                                                   : ScriptEvent::Kind::TouchUp;
        e.id = p.id;
        e.x = at.x;
        e.y = at.y;
        record(e);
    }
    const std::span<const engine::TouchPoint> one(&p, 1);
    engine::View* view = director->getView();
    if (action.design || view == nullptr) {
        switch (action.kind) {
        case Kind::TouchBegan:
            events.handleTouchesBegan(one);
            break;
        case Kind::TouchMoved:
            events.handleTouchesMoved(one);
            break;
        case Kind::TouchEnded:
            events.handleTouchesEnded(one);
            break;
        default:
            events.handleTouchesCancelled(one);
            break;
        }
        return;
    }
    switch (action.kind) {
    case Kind::TouchBegan:
        view->handleTouchesBegan(one);
        break;
    case Kind::TouchMoved:
        view->handleTouchesMoved(one);
        break;
    case Kind::TouchEnded:
        view->handleTouchesEnded(one);
        break;
    default:
        view->handleTouchesCancelled(one);
        break;
    }
}

void DesktopGame::background(bool on) {
    if (on == m_inBackground) {
        return;
    }
    m_inBackground = on;
    if (on) {
        for (const InputAction& a : m_input.releaseAll()) {
            dispatch(a);
        }
        engine::Application::getInstance().enterBackground();
    } else {
        engine::Application::getInstance().enterForeground();
        m_lastFrameMs = m_clock->nowMs();
    }
}

void DesktopGame::pollEvents() {
    if (m_window == nullptr) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Every event is passed by the stamper, in order, so it keeps its pairing.
        const EventStamper::Stamp stamp = m_stamper->stampOf(event);
        if (event.type == SDL_QUIT) {
            m_quit = true;
            continue;
        }
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                m_window->syncFrameSize();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                background(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                background(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                m_hadFocus = true;
                background(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Only a focus the window had is lost: a window that never got one (a virtual
                // display without a window manager) keeps running.
                if (m_hadFocus) {
                    background(true);
                }
                break;
            default:
                break;
            }
            continue;
        }
        if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.repeat == 0) {
            ScriptEvent e;
            e.ms = scriptMsOf(stamp.ms);
            e.kind =
                event.type == SDL_KEYDOWN ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
            e.key = event.key.keysym.sym;
            if (!InputScript::keyName(e.key).empty()) {
                record(e);
            }
        }
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
            event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
            event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP) {
            const bool down = event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN ||
                              event.type == SDL_FINGERDOWN;
            const char* what = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ? "key"
                               : event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP
                                   ? "finger"
                                   : "mouse button";
            const char* source = stamp.source == EventStamper::Source::Window   ? "window time"
                                 : stamp.source == EventStamper::Source::Queued ? "queued"
                                                                                : "polled";
            engine::log("desktop: %s %s %s at %.3f ms (%s), taken %.3f ms later", what,
                        event.type == SDL_KEYDOWN || event.type == SDL_KEYUP
                            ? SDL_GetKeyName(event.key.keysym.sym)
                            : "",
                        down ? "down" : "up", stamp.ms, source, m_inputNowMs - stamp.ms);
        }
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_window->window(), &w, &h);
        m_input.setLettersAsKeys(typesLetters());
        for (InputAction a : m_input.translate(event, w, h)) {
            a.timeMs = stamp.ms;
            dispatch(a);
        }
    }
}

double DesktopGame::nextFrameTime() {
    if (m_options.frameMs.empty()) {
        return kFrame;
    }
    const double ms = m_options.frameMs[m_frameMsNext++ % m_options.frameMs.size()];
    return ms / 1000.0;
}

bool DesktopGame::resultsShown() {
    engine::Director* director = engine::Director::getInstance();
    const ResultsScene* results = ResultsScene::current();
    return !director->isInTransition() && results != nullptr &&
           results == director->getRunningScene();
}

void DesktopGame::readResult(PlayResult& result) {
    resultOf(PlayHistory::lastPlay(), result);
}

void DesktopGame::resultOf(const PlaySummary& play, PlayResult& result) {
    result.finished = true;
    result.won = play.won;
    result.score = play.score;
    result.perfect = play.perfect;
    result.nice = play.nice;
    result.great = play.great;
    result.miss = play.miss;
    result.storms = play.storms;
    result.chartSize = play.chartSize;
    result.accuracy = play.accuracy;
    result.longestStreak = play.longestStreak;
    result.grade = play.won ? gradeLetters(play.grade) : "";
    result.difficulty = songLevelName(play.level);
    result.rate = play.rate;
    result.keyPerfect = play.keyCounts.perfect;
    result.keyNice = play.keyCounts.nice;
    result.keyGreat = play.keyCounts.great;
    result.keyMiss = play.keyCounts.miss;
    result.holdTicks = play.holdTicks;
    result.holdBreaks = play.holdBreaks;
    result.neverShown = play.neverShown;
    result.hash = play.hash;
    result.hits.clear();
    if (!play.detail) {
        return;
    }
    using Status = play::PlaySession::KeyState::Status;
    const auto& keys = play.detail->keys;
    const std::size_t chartSize =
        play.detail->setup.chart ? play.detail->setup.chart->size() : keys.size();
    for (std::size_t i = 0; i < keys.size() && i < chartSize; ++i) {
        const play::PlaySession::KeyState& key = keys[i];
        PlayHit hit;
        hit.key = int(i);
        const bool falls = key.status != Status::NoKey;
        hit.lane = falls ? key.key.lane : 0;
        hit.timeMs = falls ? play::toMs(key.moment) : key.key.time - play::kHitLeadMs;
        hit.hold = key.key.isHold() && falls;
        hit.holdEndMs = hit.hold ? play::toMs(key.holdEnd) : 0.0;
        switch (key.status) {
        case Status::Judged:
            hit.judgement = key.judgement == Judgement::Perfect ? "perfect"
                            : key.judgement == Judgement::Nice  ? "nice"
                                                                : "great";
            hit.judged = true;
            hit.offsetMs = key.offsetMs;
            break;
        case Status::Missed:
            hit.judgement = "miss";
            break;
        case Status::NoKey:
            hit.judgement = "none";
            break;
        default:
            hit.judgement = "miss"; // still falling when the play ended
            break;
        }
        hit.holdBroken = key.broken;
        result.hits.push_back(hit);
    }
}

void DesktopGame::saveReplayOfPlay() {
    // Every play in the window is recorded; headless only with --save-replay.
    if (m_options.headless && m_options.saveReplay.empty()) {
        return;
    }
    const PlaySummary& play = PlayHistory::lastPlay();
    if (!play.detail || play.detail == m_replayed || !resultsShown()) {
        return;
    }
    m_replayed = play.detail;
    PlayResult result;
    resultOf(play, result);
    const Replay replay = Replay::fromPlay(*play.detail, result, m_bot != nullptr);
    std::string path = m_options.saveReplay;
    if (path.empty()) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
        path = DataPaths::dataDir(m_options.dataDir) + "/replays/" + stamp + "-" +
               std::to_string(++m_replaysSaved) + ".json";
    }
    std::string error;
    if (replay.save(path, error)) {
        m_replayFailed = false;
        engine::log("desktop: replay of the play written to %s", path.c_str());
        std::error_code ec;
        m_history->attachReplay(std::filesystem::absolute(path, ec).string());
    } else {
        m_replayFailed = true;
        engine::logWarning("desktop: the replay of the play is lost: %s", error.c_str());
    }
}

bool DesktopGame::typesLetters() {
    // Both song lists type every letter into their filter, D F J K included.
    return dynamic_cast<GameMainScene*>(engine::Director::getInstance()->getRunningScene()) !=
           nullptr;
}

std::string DesktopGame::screenName() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr || director->isInTransition()) {
        return "";
    }
    std::string name;
    if (dynamic_cast<GameLoadingScene*>(scene) != nullptr) {
        name = "GameLoadingScene";
    } else if (dynamic_cast<StartScene*>(scene) != nullptr) {
        name = "StartScene";
    } else if (dynamic_cast<SettingsScene*>(scene) != nullptr) {
        name = "SettingsScene";
    } else if (dynamic_cast<GameMainScene*>(scene) != nullptr) {
        name = "GameMainScene";
    } else if (dynamic_cast<GameScene*>(scene) != nullptr) {
        name = "GameScene";
    } else if (dynamic_cast<GameWinScoreScene*>(scene) != nullptr) {
        name = "GameWinScoreScene";
    } else if (dynamic_cast<GameOverScoreScene*>(scene) != nullptr) {
        name = "GameOverScoreScene";
    } else {
        name = "Scene";
    }
    // The dialog on top, if any: the quit question, the shop or the pause overlay.
    std::function<std::string(engine::Node*)> dialog = [&](engine::Node* node) -> std::string {
        for (engine::Node* child : node->getChildren()) {
            if (dynamic_cast<QuitQuestion*>(child) != nullptr) {
                return "QuitQuestion";
            }
            if (dynamic_cast<LifeShopLayer*>(child) != nullptr) {
                return "LifeShopLayer";
            }
            if (dynamic_cast<RanksLayer*>(child) != nullptr) {
                return "RanksLayer";
            }
            if (dynamic_cast<PauseLayer*>(child) != nullptr) {
                return "PauseLayer";
            }
        }
        for (engine::Node* child : node->getChildren()) {
            // A list holds rows, never a dialog: the song list's thousands of rows are not
            // walked every frame.
            if (dynamic_cast<engine::ListView*>(child) != nullptr) {
                continue;
            }
            if (std::string found = dialog(child); !found.empty()) {
                return found;
            }
        }
        return "";
    };
    if (QuitQuestion::on(scene) != nullptr) {
        return name + " + QuitQuestion";
    }
    const std::string top = dialog(scene);
    return top.empty() ? name : name + " + " + top;
}

void DesktopGame::record(const ScriptEvent& event) {
    if (m_record.is_open()) {
        // A script's times never go back: events taken later but stamped earlier (another
        // source's rounding) keep the order they were handled in.
        ScriptEvent e = event;
        e.ms = std::max(e.ms, m_lastRecordedMs);
        m_lastRecordedMs = e.ms;
        m_record << InputScript::format(e) << '\n';
        m_record.flush();
    }
}

double DesktopGame::scriptMsOf(std::optional<double> timeMs) const {
    double ms = m_inputGameMs;
    if (timeMs) {
        ms -= std::max(0.0, m_inputNowMs - *timeMs);
    }
    return std::max(0.0, ms);
}

double DesktopGame::loopMsOf(double gameMs) const {
    return m_inputNowMs - (m_inputGameMs - gameMs);
}

void DesktopGame::feedScript() {
    while (m_scriptNext < m_script.size() && m_script[m_scriptNext].ms <= m_inputGameMs) {
        const ScriptEvent& e = m_script[m_scriptNext++];
        // At its own time, as a window event's stamp.
        const double at = loopMsOf(e.ms);
        using SK = ScriptEvent::Kind;
        if (e.kind == SK::KeyDown || e.kind == SK::KeyUp) {
            SDL_Event event{};
            event.type = e.kind == SK::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.sym = e.key;
            m_input.setLettersAsKeys(typesLetters());
            for (InputAction a : m_input.translate(event, 0, 0)) {
                a.timeMs = at;
                dispatch(a);
            }
            continue;
        }
        InputAction a;
        a.timeMs = at;
        if (e.kind == SK::Text) {
            a.kind = InputAction::Kind::Text;
            a.text = e.text;
            dispatch(a);
            continue;
        }
        if (e.kind == SK::Wheel) {
            a.kind = InputAction::Kind::Wheel;
            a.touch = {0, e.x, e.y};
            a.wheel = e.steps;
            a.design = true;
            dispatch(a);
            continue;
        }
        a.kind = e.kind == SK::TouchDown   ? InputAction::Kind::TouchBegan
                 : e.kind == SK::TouchMove ? InputAction::Kind::TouchMoved
                                           : InputAction::Kind::TouchEnded;
        a.touch = {e.id, e.x, e.y};
        a.design = true;
        dispatch(a);
    }
}

void DesktopGame::input(double nowMs, double gameMs) {
    m_inputNowMs = nowMs;
    m_inputGameMs = gameMs;
    // The song clock then reads the time of the frame about to be drawn (a virtual device pulls
    // its frames; a sound card's clock follows the loop's by itself), and every input that
    // happened by then goes in before it, each at its own time.
    m_device->advance((gameMs - m_clockMs) / 1000.0);
    if (m_window != nullptr) {
        m_stamper->maintain();
        pollEvents();
    }
    feedScript();
}

void DesktopGame::frame(double dt) {
    engine::Director* director = engine::Director::getInstance();
    m_clockMs += dt * 1000.0;
    if (m_window != nullptr) {
        director->setRenderer(&m_window->renderer());
    }
    const bool drew = director->isAnimating();
    director->tick(float(dt));
    if (m_bot) {
        m_bot->step();
    }
    saveReplayOfPlay();
    if (drew && m_window != nullptr) {
        m_window->present();
    }
    // Each screen reached, for scripts and their tests.
    if (const std::string screen = screenName(); !screen.empty() && screen != m_screen) {
        m_screen = screen;
        engine::log("desktop: screen %s at %.0f ms", screen.c_str(), m_clockMs);
    }
    tellIfUnsaved(dt);
    ++m_frames;
    if (m_frames == 1) {
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - m_started).count();
        engine::log("desktop: first frame drawn %.1f ms after start", ms);
    }
}

bool DesktopGame::progressUnsaved() const {
    return engine::UserDefault::getInstance()->lastFlushFailed() ||
           (m_host && m_host->leaderboardFailed()) || m_replayFailed;
}

void DesktopGame::tellIfUnsaved(double dt) {
    const bool readOnly = engine::UserDefault::getInstance()->isReadOnly();
    if (m_toldUnsaved || !(progressUnsaved() || readOnly)) {
        return;
    }
    // Once, on a scene that has stayed a second (the loading scene hands over at once): the
    // store and the log already name the file and the cause.
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->isInTransition() ? nullptr : director->getRunningScene();
    if (scene != m_steadyScene) {
        m_steadyScene = scene;
        m_steadyFor = 0.0;
        return;
    }
    m_steadyFor += dt;
    if (scene == nullptr || m_steadyFor < 1.0 ||
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("s_bg.png") == nullptr) {
        return;
    }
    const char* tip = progressUnsaved() ? kUnsavedTip : kReadOnlyTip;
    m_toldUnsaved = MenuScreen::showTip(scene, tip);
    if (m_toldUnsaved) {
        engine::log("desktop: tip \"%s\" shown", tip);
    }
}

void DesktopGame::loop(const std::function<bool()>& done) {
    while (!m_quit && !done()) {
        if (m_options.frames > 0 && m_frames >= m_options.frames) {
            break;
        }
        engine::View* view = engine::Director::getInstance()->getView();
        if (view != nullptr && view->isEndRequested()) {
            break;
        }
        if (m_options.headless) {
            // The virtual clock: the frame's end is its time, and its input goes in first.
            const double dt = nextFrameTime();
            const double gameMs = m_clockMs + dt * 1000.0;
            input(gameMs, gameMs);
            frame(dt);
            continue;
        }
        const double now = m_clock->nowMs();
        const double interval = now - m_lastFrameMs;
        const double dt = std::clamp(interval / 1000.0, 0.0, 0.25);
        m_lastFrameMs = now;
        if (m_pacing.byVsync && !m_pacing.deadline && m_frames > 0) {
            m_vsyncWatch.add(interval, m_pacing.intervalMs);
        }
        input(now, m_clockMs + dt * 1000.0);
        frame(dt);
        pace(now);
    }
}

void DesktopGame::pace(double startMs) {
    updatePacing();
    if (m_pacing.deadline) {
        m_clock->sleepUntilMs(m_deadline.next(startMs, m_pacing.intervalMs));
    }
}

void DesktopGame::updatePacing() {
    if (m_options.headless) {
        return;
    }
    PacingInput in;
    in.displayHz = m_window != nullptr ? m_window->refreshHz() : 0.0;
    in.vsync = m_window != nullptr && m_window->hasVsync();
    if (in.displayHz != m_pacedHz) {
        m_pacedHz = in.displayHz; // another display, or its mode changed
        m_vsyncWatch.reset();
    }
    in.vsyncBlocks = m_vsyncWatch.blocks();
    in.fpsCap = m_options.fpsCap;
    in.background = m_inBackground;
    const Pacing pacing = decidePacing(in);
    if (!(pacing == m_pacing)) {
        m_pacing = pacing;
        m_deadline.reset();
        const double hz = 1000.0 / pacing.intervalMs;
        if (pacing.byVsync && !pacing.deadline) {
            engine::log("desktop: frames paced by vsync at %.0f Hz%s", hz,
                        in.displayHz > 0 ? "" : " (the display's rate is not known)");
        } else {
            engine::log("desktop: frames paced by a %.1f Hz deadline%s", hz,
                        pacing.byVsync    ? " under vsync"
                        : in.background   ? " (in the background)"
                        : !in.vsync       ? " (no vsync)"
                        : !in.vsyncBlocks ? " (vsync does not wait)"
                                          : "");
        }
    }
}

bool DesktopGame::writeScreenshot() {
    if (m_options.screenshot.empty()) {
        return true;
    }
    engine::Director* director = engine::Director::getInstance();
    const bool animating = director->isAnimating();
    director->startAnimation();
    bool ok = false;
    if (m_window != nullptr) {
        // The last frame drawn again without moving the clock, read before it is shown.
        director->setRenderer(&m_window->renderer());
        director->redraw();
        int w = 0;
        int h = 0;
        std::vector<unsigned char> pixels = m_window->readPixels(w, h);
        ok =
            !pixels.empty() && PngWriter::write(m_options.screenshot, w, h,
                                                std::vector<uint8_t>(pixels.begin(), pixels.end()));
        m_window->present();
    } else {
        const engine::Size size = director->getView() != nullptr
                                      ? director->getView()->getFrameSize()
                                      : engine::Size(1280, 720);
        std::unique_ptr<FrameTarget> target =
            FrameTarget::create(int(size.width), int(size.height), m_options.renderer);
        if (target) {
            target->prepare();
            director->setRenderer(&target->renderer());
            director->redraw();
            director->setRenderer(nullptr);
            ok = target->savePng(m_options.screenshot);
        }
    }
    if (!animating) {
        director->stopAnimation();
    }
    if (!ok) {
        std::fprintf(stderr, "fallbeat: cannot write the screenshot %s\n",
                     m_options.screenshot.c_str());
    }
    return ok;
}

bool DesktopGame::confirmQuit() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return true; // nothing to ask over
    }
    QuitQuestion::showOn(scene, [this] { m_quit = true; });
    return false;
}

void DesktopGame::showLeaderboards(const std::string& table) {
    // RANKS, the game's own screen, over the running scene; the table when there is none.
    if (RanksLayer::showOn(engine::Director::getInstance()->getRunningScene(), nullptr) ==
        nullptr) {
        std::fputs(table.c_str(), stdout);
    }
}

int DesktopGame::run() {
    if (!setUp()) {
        return 1;
    }
    loop([] { return false; });
    return writeScreenshot() ? 0 : 1;
}

bool DesktopGame::checkReplaySong(const Replay& replay, const std::string& song,
                                  std::string& path) {
    int given = 0;
    if (!song.empty()) {
        std::error_code ec;
        const bool same = replay.isBuiltin()
                              ? isBuiltinIndex(song, given) && given == replay.builtinIndex
                              : !isBuiltinIndex(song, given) &&
                                    std::filesystem::absolute(song, ec).lexically_normal() ==
                                        std::filesystem::path(replay.path).lexically_normal();
        if (!same) {
            std::fprintf(stderr, "fallbeat: the replay is of song %s, not %s\n",
                         replay.isBuiltin() ? std::to_string(replay.builtinIndex).c_str()
                                            : replay.path.c_str(),
                         song.c_str());
            return false;
        }
    }
    if (replay.isBuiltin()) {
        path = DataPaths::packageRoot(m_options.packageRoot) + "/" +
               MusicCatalogue::kBuiltinPaths[std::size_t(replay.builtinIndex)];
        return true;
    }
    path = replay.path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "fallbeat: the replay's song %s cannot be opened: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    if ((replay.size && *replay.size != std::int64_t(st.st_size)) ||
        (replay.mtime && *replay.mtime != std::int64_t(st.st_mtime))) {
        std::fprintf(stderr,
                     "fallbeat: the replay's song %s has changed since the play was recorded "
                     "(its size or modification time differ): it is another file\n",
                     path.c_str());
        return false;
    }
    return true;
}

int DesktopGame::compareWithReplay(const Replay& replay, const PlayResult& result) {
    if (!replay.result) {
        return 0;
    }
    nlohmann::json recorded = nlohmann::json::parse(resultJson(*replay.result));
    nlohmann::json now = nlohmann::json::parse(resultJson(result));
    // The grade is given by the grade steps of the game playing the replay back (a replay made
    // under older steps may hold another); the counts and the hash are the play.
    recorded.erase("grade");
    now.erase("grade");
    if (!replay.resultHasHash) {
        recorded.erase("hash");
        now.erase("hash");
    }
    if (recorded != now) {
        std::fprintf(stderr,
                     "fallbeat: the replay's results differ from the recorded ones: %s "
                     "recorded, %s now\n",
                     recorded.dump().c_str(), now.dump().c_str());
        return 1;
    }
    return 0;
}

int DesktopGame::rescore(const Replay& replay, const std::string& songPath, PlayResult& result) {
    PlaySetup setup = replay.setup();
    result.difficulty = songLevelName(setup.level);
    if (!setup.chart) {
        // A hand-written replay: the song's chart of today.
        MusicFileProcess* source = MusicFileProcess::getInstance();
        if (setup.isBuiltin()) {
            source->processBuiltin(setup.builtinIndex, setup.level);
        } else {
            if (!setUp()) {
                return 1;
            }
            source->process(setup.path, setup.level);
        }
        setup.chart = source->getKeyTimeSpectrumVec();
        if (setup.chart->empty()) {
            result.error = "the replay's song cannot be played: its analysis gives no keys";
            std::fprintf(stderr, "fallbeat: %s\n", result.error.c_str());
            return 1;
        }
    }
    double songEndMs = replay.songEndMs.value_or(-1.0);
    if (songEndMs < 0 || !setup.isBuiltin()) {
        // The song is opened: it must still be there and readable, and its length ends the play
        // when the replay does not say when the song ended.
        std::string error;
        std::unique_ptr<media::SongStream> stream =
            media::SongStream::open(songPath, kMixerRate, error);
        if (!stream) {
            std::fprintf(stderr, "fallbeat: the replay's song cannot be opened: %s\n",
                         error.c_str());
            return 2;
        }
        if (songEndMs < 0) {
            songEndMs = double(stream->lengthFrames()) * 1000.0 / kMixerRate;
        }
    }
    const PlaySummary play = rescorePlay(setup, replay.inputs, songEndMs);
    resultOf(play, result);
    return compareWithReplay(replay, result);
}

int DesktopGame::play(const std::string& song, PlayResult& result) {
    std::optional<Replay> replay;
    std::string replaySong;
    if (!m_options.replayFile.empty()) {
        std::string error;
        replay = Replay::load(m_options.replayFile, error);
        if (!replay) {
            std::fprintf(stderr, "fallbeat: --replay %s\n", error.c_str());
            return 1;
        }
        if (!checkReplaySong(*replay, song, replaySong)) {
            return 2;
        }
        if (m_options.frameMs.empty()) {
            // Scored from its inputs alone, without drawing.
            return rescore(*replay, replaySong, result);
        }
    }
    if (song.empty() && !replay) {
        std::fprintf(stderr, "fallbeat: play needs a SONG (or --replay FILE)\n");
        return 2;
    }
    PlaySetup setup;
    if (replay) {
        setup = replay->setup();
    } else {
        int index = 0;
        const bool builtin = isBuiltinIndex(song, index);
        if (builtin) {
            setup.source = PlaySetup::Source::Builtin;
            setup.builtinIndex = index;
        } else {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(song, ec)) {
                std::fprintf(
                    stderr, "fallbeat: no such song: %s (a built-in index 0-14 or an audio file)\n",
                    song.c_str());
                return 2;
            }
            setup.source = PlaySetup::Source::Device;
            setup.path = std::filesystem::absolute(song, ec).lexically_normal().string();
        }
        setup.level = m_options.level;
        setup.seed = m_options.seed;
        setup.rate = m_options.rate;
    }
    if (!setUp()) {
        return 1;
    }
    result.difficulty = songLevelName(setup.level);
    if (!setup.chart) {
        // A song whose analysis gives no keys is refused before anything of the play is set up:
        // its play field would wait for keys that never fall.
        MusicFileProcess* source = MusicFileProcess::getInstance();
        m_host->setLogsAnalysisErrors(false); // the refusal below names the cause
        if (setup.isBuiltin()) {
            source->processBuiltin(setup.builtinIndex, setup.level);
        } else {
            source->process(setup.path, setup.level);
        }
        m_host->setLogsAnalysisErrors(true);
        if (source->musicKeyVec.empty()) {
            const std::string cause = setup.isBuiltin() || m_host->analysisError().empty()
                                          ? std::string("its analysis gives no keys")
                                          : m_host->analysisError();
            result.error = (setup.isBuiltin() ? "built-in song " + song : setup.path) +
                           " cannot be played: " + cause;
            std::fprintf(stderr, "fallbeat: %s\n", result.error.c_str());
            return 1;
        }
    }
    engine::Director* director = engine::Director::getInstance();
    // The loading scene creates the record and loads the sheets; the play starts once it has
    // handed over to the title scene, so that nothing of the launch is still scheduled.
    auto titleShown = [director] {
        return !director->isInTransition() &&
               dynamic_cast<StartScene*>(director->getRunningScene()) != nullptr;
    };
    loop(titleShown);
    if (m_quit || !titleShown()) {
        std::fprintf(stderr, "fallbeat: the game did not get past its loading scene\n");
        return 1;
    }
    if (replay) {
        m_bot.reset(); // the replay's own inputs play
    }
    GameScene* scene = GameScene::create(setup);
    if (scene == nullptr || scene->field() == nullptr) {
        std::fprintf(stderr, "fallbeat: the play could not be set up (see the log above)\n");
        return 1;
    }
    if (replay) {
        // The recorded inputs reach the field at their own song times, through the frames given.
        auto inputs = std::make_shared<std::vector<play::LaneInput>>(replay->inputs);
        auto next = std::make_shared<std::size_t>(0);
        scene->field()->setInputFeed([inputs, next](Game4KeyLayer& field, double upto) {
            const play::Micros until = play::toMicros(upto);
            while (*next < inputs->size() && (*inputs)[*next].at <= until) {
                field.laneInput((*inputs)[(*next)++]);
            }
        });
    }
    director->replaceScene(scene);
    const int startFrame = m_frames;
    loop([] { return resultsShown(); });
    result.finished = resultsShown();
    if (result.finished) {
        readResult(result);
        result.frames = m_frames - startFrame;
        if (replay) {
            if (const int differs = compareWithReplay(*replay, result); differs != 0) {
                return differs;
            }
        }
        if (!m_options.headless && !m_quit) {
            // Let the player see the results and the stamped grade before the window closes.
            const int until = m_frames + 4 * 60;
            loop([&] { return m_frames >= until; });
        }
    }
    const bool shot = writeScreenshot();
    if (!result.finished) {
        std::fprintf(stderr, "fallbeat: the play did not reach its results (%s)\n",
                     m_quit ? "quit" : "frame limit");
        return 1;
    }
    engine::UserDefault::getInstance()->flush();
    if (progressUnsaved()) {
        std::fprintf(stderr,
                     "fallbeat: the results could not be saved in the data folder %s (see the "
                     "log); they are lost\n",
                     m_host->config().dataDir.c_str());
        return kExitUnsaved;
    }
    return shot ? 0 : 1;
}

void DesktopGame::printResult(const PlayResult& r, bool json) {
    if (!r.error.empty()) {
        if (json) {
            std::printf("%s\n", nlohmann::json{{"error", r.error}}
                                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                    .c_str());
        }
        return;
    }
    if (json) {
        const nlohmann::json j = {{"won", r.won},
                                  {"score", r.score},
                                  {"perfect", r.perfect},
                                  {"nice", r.nice},
                                  {"great", r.great},
                                  {"miss", r.miss},
                                  {"storms", r.storms},
                                  {"chartSize", r.chartSize},
                                  {"accuracy", r.accuracy},
                                  {"longestStreak", r.longestStreak},
                                  {"grade", r.grade},
                                  {"frames", r.frames},
                                  {"difficulty", r.difficulty},
                                  {"rate", r.rate}};
        nlohmann::json out = j;
        out["keys"] = {{"perfect", r.keyPerfect},
                       {"nice", r.keyNice},
                       {"great", r.keyGreat},
                       {"miss", r.keyMiss}};
        out["holdTicks"] = r.holdTicks;
        out["holdBreaks"] = r.holdBreaks;
        out["songEndedEarly"] = r.neverShown > 0;
        if (r.neverShown > 0) {
            out["keysNeverShown"] = r.neverShown;
        }
        char hash[24];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
        out["hash"] = hash;
        nlohmann::json hits = nlohmann::json::array();
        for (const PlayHit& h : r.hits) {
            nlohmann::json hit = {{"key", h.key},
                                  {"lane", h.lane},
                                  {"time", std::round(h.timeMs * 1000.0) / 1000.0},
                                  {"judgement", h.judgement}};
            if (h.hold) {
                hit["holdEnd"] = std::round(h.holdEndMs * 1000.0) / 1000.0;
                if (h.holdBroken) {
                    hit["holdBroken"] = true;
                }
            }
            if (h.judged) {
                hit["offsetMs"] = std::round(h.offsetMs * 1000.0) / 1000.0;
            }
            hits.push_back(hit);
        }
        out["hits"] = hits;
        std::printf("%s\n", out.dump().c_str());
        return;
    }
    std::printf("Result     %s\n", r.won ? "song cleared" : "game over");
    std::printf("Difficulty %s\n", r.difficulty.c_str());
    if (r.rate != 1.0) {
        std::printf("Rate       %.2fx\n", r.rate);
    }
    std::printf("Score      %d\n", r.score);
    std::printf("Perfect    %d\n", r.perfect);
    std::printf("Nice       %d\n", r.nice);
    std::printf("Great      %d\n", r.great);
    std::printf("Miss       %d\n", r.miss);
    std::printf("Storms     %d\n", r.storms);
    std::printf("Keys       %d\n", r.chartSize);
    std::printf("Accuracy   %.2f%%\n", r.accuracy);
    std::printf("Streak     %d\n", r.longestStreak);
    std::printf("Grade      %s\n", r.grade.empty() ? "-" : r.grade.c_str());
    std::printf("Frames     %d\n", r.frames);
    if (r.neverShown > 0) {
        std::printf("The song ended early: %d keys were never shown (missed)\n", r.neverShown);
    }
}

} // namespace desktop
