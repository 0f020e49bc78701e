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
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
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
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/widgets/ListView.h"
#include "media/SongAnalyzer.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/MixerAudioBackend.h"
#include "platform/desktop/app/DesktopPlayHistory.h"
#include "platform/desktop/app/QuitQuestion.h"
#include "platform/desktop/app/Replay.h"
#include "platform/desktop/app/SdlWindowView.h"
#include "platform/desktop/audio/AudioDevice.h"
#include "platform/desktop/audio/NullAudioDevice.h"
#include "platform/desktop/host/DataPaths.h"
#include "platform/desktop/host/DesktopHost.h"
#include "platform/desktop/render/OffscreenTarget.h"
#include "platform/desktop/render/PngWriter.h"
#include "platform/desktop/render/SdlRenderer.h"
#include "platform/desktop/render/SdlTextRasterizer.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

namespace desktop {

namespace {

// The mixer runs at the rate of the songs the game ships, so they play without resampling.
constexpr int kMixerRate = 44100;
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kUnsavedTip = "Progress cannot be saved";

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

    if (!m_options.headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr,
                         "fallbeat: no display (%s); run `fallbeat --headless --autoplay play 0` "
                         "to play without one\n",
                         SDL_GetError());
            return false;
        }
        m_sdlVideo = true;
        engine::View::setFactory(
            [this](const std::string& title, const engine::Rect& rect, float zoom) {
                m_window = SdlWindowView::create(title, rect, zoom, true);
                return static_cast<engine::View*>(m_window);
            });
    }
    engine::TextRasterizer::setInstance(std::make_unique<SdlTextRasterizer>());

    // Sound: the mixer on a device (virtual clock headless), the engine's players on the mixer.
    m_mixer = std::make_unique<media::Mixer>(kMixerRate);
    if (m_options.headless) {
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
    m_lastFrame = Clock::now();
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
            e.ms = m_clockMs;
            e.kind = ScriptEvent::Kind::Wheel;
            e.x = at.x;
            e.y = at.y;
            e.steps = action.wheel;
            record(e);
        }
        events.handleMouseScroll(at, action.wheel);
        return;
    }
    if (action.kind == Kind::Text) {
        if (m_record.is_open()) {
            ScriptEvent e;
            e.ms = m_clockMs;
            e.kind = ScriptEvent::Kind::Text;
            e.text = action.text;
            record(e);
        }
        engine::dispatchTextInput(events, action.text);
        return;
    }
    if (action.kind == Kind::KeyPressed || action.kind == Kind::KeyReleased) {
        recordInput(action, {});
        events.handleKey(action.key, action.kind == Kind::KeyPressed);
        return;
    }
    engine::TouchPoint p = action.touch;
    if (!action.design && m_window != nullptr) {
        p.x *= m_window->pixelRatioX();
        p.y *= m_window->pixelRatioY();
    }
    if (action.design || director->getView() == nullptr) {
        recordInput(action, p);
    } else {
        const engine::Vec2 at = director->getView()->convertScreenToDesign({p.x, p.y});
        recordInput(action, {p.id, at.x, at.y});
    }
    if (!action.design && m_record.is_open() && director->getView() != nullptr) {
        // Mouse and fingers are written at design points; lane keys are written as their keys.
        const engine::Vec2 at = director->getView()->convertScreenToDesign({p.x, p.y});
        ScriptEvent e;
        e.ms = m_clockMs;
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
        m_lastFrame = Clock::now();
    }
}

void DesktopGame::pollEvents() {
    if (m_window == nullptr) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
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
            e.ms = m_clockMs;
            e.kind =
                event.type == SDL_KEYDOWN ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
            e.key = event.key.keysym.sym;
            if (!InputScript::keyName(e.key).empty()) {
                record(e);
            }
        }
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_window->window(), &w, &h);
        m_input.setLettersAsKeys(typesLetters());
        for (const InputAction& a : m_input.translate(event, w, h)) {
            dispatch(a);
        }
    }
}

double DesktopGame::nextFrameTime() {
    if (m_playback) {
        return std::size_t(m_playFrame) < m_playback->frameTimes.size()
                   ? m_playback->frameTimes[std::size_t(m_playFrame)]
                   : kFrame;
    }
    if (m_options.frameMs.empty()) {
        return kFrame;
    }
    const double ms = m_options.frameMs[m_frameMsNext++ % m_options.frameMs.size()];
    return ms / 1000.0;
}

bool DesktopGame::resultsShown() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* s = director->getRunningScene();
    return !director->isInTransition() && (dynamic_cast<GameWinScoreScene*>(s) != nullptr ||
                                           dynamic_cast<GameOverScoreScene*>(s) != nullptr);
}

void DesktopGame::readResult(PlayResult& result) {
    UserData* record = UserData::getInstance();
    result.finished = true;
    result.won = dynamic_cast<GameWinScoreScene*>(
                     engine::Director::getInstance()->getRunningScene()) != nullptr;
    result.score = record->getScore();
    result.perfect = record->getPerfectNum();
    result.nice = record->getNiceNum();
    result.great = record->getGreatNum();
    result.miss = record->getMissKeyNum();
    result.storms = record->getStormNum();
    result.chartSize = int(MusicFileProcess::getInstance()->getKeyTimeSpectrumVec().size());
    result.accuracy = PlayHistory::lastPlay().accuracy;
    result.longestStreak = PlayHistory::lastPlay().longestStreak;
    result.grade = result.won ? gradeLetters(GameWinScoreScene::checkScore()) : "";
}

void DesktopGame::watchForPlay() {
    // Every play in the window is recorded; headless only with --save-replay.
    if (m_options.headless && m_options.saveReplay.empty()) {
        return;
    }
    engine::Scene* next = engine::Director::getInstance()->getNextScene();
    float transition = 0.0f;
    if (auto* fade = dynamic_cast<engine::TransitionFade*>(next)) {
        transition = fade->getDuration();
        next = fade->getInScene();
    }
    if (dynamic_cast<GameScene*>(next) == nullptr || next == m_recordedScene) {
        return;
    }
    // A new play comes in with the next tick: it is recorded from that tick on.
    m_recording = std::make_unique<Replay>();
    m_recordedScene = next;
    Replay& r = *m_recording;
    r.gameMode = gameMode;
    r.builtinIndex = builtinIndex;
    r.songURL = songURL;
    r.song = gameMode == 0 ? std::to_string(builtinIndex) : songURL;
    r.difficulty = songLevelName(songLevel);
    media::Level level = media::Level::Normal;
    media::parseLevel(r.difficulty, level);
    r.analysisVersion = media::SongAnalyzer::versionOf(level);
    // lrand48's state, read without moving it: seed48 hands back the state it replaces.
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short* state = seed48(probe);
    r.seed = {state[0], state[1], state[2]};
    unsigned short restore[3] = {r.seed[0], r.seed[1], r.seed[2]};
    seed48(restore);
    r.autoplay = m_bot != nullptr;
    r.transition = transition;
    m_playFrame = 0;
    m_host->setClockTape(&r.clock);
}

void DesktopGame::recordInput(const InputAction& action, const engine::TouchPoint& design) {
    if (!m_recording) {
        return;
    }
    using Kind = InputAction::Kind;
    using RK = Replay::Input::Kind;
    Replay::Input in;
    in.frame = m_playFrame;
    in.ms = 0.0;
    for (double dt : m_recording->frameTimes) {
        in.ms += dt * 1000.0;
    }
    switch (action.kind) {
    case Kind::KeyPressed:
    case Kind::KeyReleased:
        in.kind = action.kind == Kind::KeyPressed ? RK::KeyPressed : RK::KeyReleased;
        in.key = int(action.key);
        break;
    case Kind::TouchBegan:
        in.kind = RK::TouchBegan;
        break;
    case Kind::TouchMoved:
        in.kind = RK::TouchMoved;
        break;
    case Kind::TouchEnded:
        in.kind = RK::TouchEnded;
        break;
    case Kind::TouchCancelled:
        in.kind = RK::TouchCancelled;
        break;
    default:
        return;
    }
    in.id = design.id;
    in.x = design.x;
    in.y = design.y;
    m_recording->inputs.push_back(in);
}

void DesktopGame::feedPlayback() {
    using Kind = InputAction::Kind;
    while (m_playbackInput < m_playback->inputs.size() &&
           m_playback->inputs[m_playbackInput].frame <= m_playFrame) {
        const Replay::Input& in = m_playback->inputs[m_playbackInput++];
        InputAction a;
        a.design = true;
        a.touch = {in.id, in.x, in.y};
        a.key = engine::EventKeyboard::KeyCode(in.key);
        static constexpr Kind kKinds[] = {Kind::KeyPressed, Kind::KeyReleased,
                                          Kind::TouchBegan, Kind::TouchMoved,
                                          Kind::TouchEnded, Kind::TouchCancelled};
        a.kind = kKinds[int(in.kind)];
        dispatch(a);
    }
}

void DesktopGame::endOfFrame(double dt) {
    if (m_playback) {
        ++m_playFrame;
        return;
    }
    if (!m_recording) {
        return;
    }
    m_recording->frameTimes.push_back(dt);
    ++m_playFrame;
    engine::Director* director = engine::Director::getInstance();
    if (resultsShown()) {
        PlayResult result;
        readResult(result);
        result.frames = int(m_recording->frameTimes.size());
        m_recording->result = result;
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
        if (m_recording->save(path, error)) {
            engine::log("desktop: replay of the play written to %s", path.c_str());
            std::error_code ec;
            m_history->attachReplay(std::filesystem::absolute(path, ec).string());
        } else {
            engine::logWarning("desktop: %s", error.c_str());
        }
    } else if (director->isInTransition() ||
               dynamic_cast<GameScene*>(director->getRunningScene()) != nullptr) {
        return; // still playing
    }
    // At the results, or the play was left (quit, restart): the recording ends.
    m_host->setClockTape(nullptr);
    m_recording.reset();
}

bool DesktopGame::typesLetters() {
    // MY MUSIC types every letter into its filter, D F J K included.
    return gameMode == 1 && dynamic_cast<GameMainScene*>(
                                engine::Director::getInstance()->getRunningScene()) != nullptr;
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
        m_record << InputScript::format(event) << '\n';
        m_record.flush();
    }
}

void DesktopGame::feedScript() {
    while (m_scriptNext < m_script.size() && m_script[m_scriptNext].ms <= m_clockMs) {
        const ScriptEvent& e = m_script[m_scriptNext++];
        using SK = ScriptEvent::Kind;
        if (e.kind == SK::KeyDown || e.kind == SK::KeyUp) {
            SDL_Event event{};
            event.type = e.kind == SK::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.sym = e.key;
            m_input.setLettersAsKeys(typesLetters());
            for (const InputAction& a : m_input.translate(event, 0, 0)) {
                dispatch(a);
            }
            continue;
        }
        InputAction a;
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

void DesktopGame::frame(double dt) {
    engine::Director* director = engine::Director::getInstance();
    // Input due by now goes in before the frame that starts at its time, as the window's does.
    feedScript();
    if (m_playback) {
        feedPlayback();
    } else {
        watchForPlay();
    }
    m_clockMs += dt * 1000.0;
    m_device->advance(dt);
    if (m_window != nullptr) {
        director->setRenderer(&m_window->renderer());
    }
    const bool drew = director->isAnimating();
    director->tick(float(dt));
    if (m_bot) {
        m_bot->step();
    }
    endOfFrame(dt);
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
           (m_host && m_host->leaderboardFailed());
}

void DesktopGame::tellIfUnsaved(double dt) {
    if (m_toldUnsaved || !progressUnsaved()) {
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
    m_toldUnsaved = MenuScreen::showTip(scene, kUnsavedTip);
    if (m_toldUnsaved) {
        engine::log("desktop: tip \"%s\" shown", kUnsavedTip);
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
            frame(nextFrameTime());
            continue;
        }
        pollEvents();
        const Clock::time_point now = Clock::now();
        const double dt =
            std::clamp(std::chrono::duration<double>(now - m_lastFrame).count(), 0.0, 0.25);
        m_lastFrame = now;
        frame(dt);
        // Vsync paces a 60 Hz display; without it, on a faster display or while minimised the
        // loop keeps to the 1/60 s interval itself.
        if (m_window == nullptr || !m_window->pacedByVsync() || m_inBackground) {
            const auto next = now + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(kFrame));
            std::this_thread::sleep_until(next);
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
        director->tick(0.0f);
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
        std::unique_ptr<OffscreenTarget> target =
            OffscreenTarget::create(int(size.width), int(size.height));
        if (target) {
            director->setRenderer(&target->getRenderer());
            director->tick(0.0f);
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

int DesktopGame::play(const std::string& song, PlayResult& result) {
    if (!m_options.replayFile.empty()) {
        std::string error;
        auto replay = Replay::load(m_options.replayFile, error);
        if (!replay) {
            std::fprintf(stderr, "fallbeat: --replay %s\n", error.c_str());
            return 1;
        }
        // Each level has its own analysis version: a Normal replay stays good when only Easy's
        // or Hard's choice changed.
        media::Level replayLevel = media::Level::Normal;
        media::parseLevel(replay->difficulty, replayLevel);
        const int version = media::SongAnalyzer::versionOf(replayLevel);
        if (replay->analysisVersion != version) {
            std::fprintf(stderr,
                         "fallbeat: the replay was recorded with analysis version %d, this is "
                         "version %d: its keys would differ\n",
                         replay->analysisVersion, version);
            return 1;
        }
        int given = 0;
        const bool sameSong =
            replay->song == song ||
            (isBuiltinIndex(song, given) && replay->gameMode == 0 && replay->builtinIndex == given);
        if (!sameSong) {
            std::fprintf(stderr, "fallbeat: the replay is of song %s, not %s\n",
                         replay->song.c_str(), song.c_str());
            return 2;
        }
        m_playback = std::make_unique<Replay>(std::move(*replay));
        // The replay's own difficulty: its keys are that chart's.
        media::Level level = media::Level::Normal;
        media::parseLevel(m_playback->difficulty, level);
        m_options.level = static_cast<int>(level);
    }
    int index = 0;
    const bool builtin = isBuiltinIndex(song, index);
    std::string path;
    if (!builtin) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(song, ec)) {
            std::fprintf(stderr,
                         "fallbeat: no such song: %s (a built-in index 0-14 or an audio file)\n",
                         song.c_str());
            return 2;
        }
        path = std::filesystem::absolute(song, ec).lexically_normal().string();
    }
    if (!setUp()) {
        return 1;
    }
    // A song whose analysis gives no keys is refused before anything of the play is set up:
    // its play field would wait for keys that never fall.
    MusicFileProcess* source = MusicFileProcess::getInstance();
    m_host->setLogsAnalysisErrors(false); // the refusal below names the cause
    songLevel = m_options.level;
    result.difficulty = songLevelName(songLevel);
    if (builtin) {
        source->processBuiltin(index, songLevel);
    } else {
        source->process(path, songLevel);
    }
    m_host->setLogsAnalysisErrors(true);
    if (source->musicKeyVec.empty()) {
        const std::string cause = builtin || m_host->analysisError().empty()
                                      ? std::string("its analysis gives no keys")
                                      : m_host->analysisError();
        result.error = (builtin ? "built-in song " + song : path) + " cannot be played: " + cause;
        std::fprintf(stderr, "fallbeat: %s\n", result.error.c_str());
        return 1;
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
    gameMode = builtin ? 0 : 1;
    builtinIndex = builtin ? index : 0;
    songLevel = m_options.level;
    songURL = builtin ? MusicCatalogue::kBuiltinPaths[std::size_t(index)] : path;
    if (m_playback) {
        songURL = m_playback->songURL;
        if (m_playback->autoplay && !m_bot) {
            m_bot = std::make_unique<AutoPlayer>();
        } else if (!m_playback->autoplay) {
            m_bot.reset();
        }
    }
    GameScene* scene = GameScene::create();
    if (scene == nullptr) {
        std::fprintf(stderr, "fallbeat: the play could not be set up (see the log above)\n");
        return 1;
    }
    if (m_playback) {
        // As recorded: the lane choice's random state, the song clock's answers, the fade in.
        unsigned short seed[3] = {m_playback->seed[0], m_playback->seed[1], m_playback->seed[2]};
        seed48(seed);
        m_playback->clock.playback = true;
        m_host->setClockTape(&m_playback->clock);
        m_playFrame = 0;
        m_playbackInput = 0;
    }
    if (m_playback && m_playback->transition > 0.0f) {
        director->replaceScene(engine::TransitionFade::create(m_playback->transition, scene));
    } else {
        director->replaceScene(scene);
    }
    const int startFrame = m_frames;
    loop([] { return resultsShown(); });
    result.finished = resultsShown();
    if (result.finished) {
        readResult(result);
        result.frames = m_frames - startFrame;
        if (m_playback) {
            m_host->setClockTape(nullptr);
            if (m_playback->result && resultJson(*m_playback->result) != resultJson(result)) {
                std::fprintf(stderr,
                             "fallbeat: the replay's results differ from the recorded "
                             "ones: %s recorded\n",
                             resultJson(*m_playback->result).c_str());
                return 1;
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
                                  {"difficulty", r.difficulty}};
        std::printf("%s\n", j.dump().c_str());
        return;
    }
    std::printf("Result     %s\n", r.won ? "song cleared" : "game over");
    std::printf("Difficulty %s\n", r.difficulty.c_str());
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
}

} // namespace desktop
