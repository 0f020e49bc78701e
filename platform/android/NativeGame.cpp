// The game's engine lifetime, drawing, sound and input when it runs as a library inside a host.
#include "platform/android/NativeGame.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/director/Application.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventKeyboard.h"
#include "engine/core/events/TextInput.h"
#include "engine/core/nodes/Scene.h"
#include "engine/files/FileUtils.h"
#include "engine/host/HostCall.h"
#include "engine/host/HostSignature.h"
#include "engine/storage/UserDefault.h"
#include "engine/text/FontRasterizer.h"
#include "media/mixer/MixerAudioBackend.h"
#include "platform/android/LibraryAudio.h"
#include "platform/android/LibraryHostBackend.h"
#include "platform/android/MixerSongPlayer.h"
#include "platform/android/SurfaceRenderer.h"
#include "platform/gles/GlesRenderer.h"
#include "platform/history/ScoreHistory.h"
#include "platform/history/StoredPlayHistory.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace android_app {

namespace {

constexpr double kLongestFrame = 0.25;
// Larger than any screen; also keeps width x height far from overflowing.
constexpr int kLargestSide = 16384;

bool usableSize(int width, int height) {
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide;
}

} // namespace

NativeGame::NativeGame() : m_surface(std::make_unique<SurfaceRenderer>()) {}

NativeGame& NativeGame::instance() {
    static NativeGame* game = new NativeGame();
    return *game;
}

void NativeGame::attachHost(engine::HostBackend* host) {
    if (host == nullptr) {
        engine::HostCall::setBackend(nullptr);
        if (m_songPlayer) {
            m_songPlayer->unregister();
        }
        m_hostBackend.reset();
        return;
    }
    m_hostBackend = std::make_unique<LibraryHostBackend>(*host);
    engine::HostCall::setBackend(m_hostBackend.get());
    if (m_songPlayer) {
        m_songPlayer->registerIn(m_hostBackend->own());
    }
}

bool NativeGame::onGameThread(const char* what) const {
    if (!m_running) {
        return false;
    }
    if (std::this_thread::get_id() != m_thread) {
        engine::logError("native: %s called off the game thread; ignored", what);
        return false;
    }
    return true;
}

bool NativeGame::mayChangeAudio(const char* what) const {
    if (m_running && std::this_thread::get_id() != m_thread) {
        engine::logError("native: %s called off the game thread; ignored", what);
        return false;
    }
    return true;
}

bool NativeGame::start(const Config& config) {
    if (m_running) {
        if (!onGameThread("start")) {
            return false;
        }
        resize(config.width, config.height);
        return true;
    }
    if (!usableSize(config.width, config.height)) {
        engine::logError("native: frame size %d x %d is not usable", config.width, config.height);
        return false;
    }
    std::error_code ec;
    if (config.packageRoot.empty() ||
        !std::filesystem::is_directory(std::filesystem::path(config.packageRoot) / "res", ec)) {
        engine::logError("native: no game package (res/) under \"%s\"", config.packageRoot.c_str());
        return false;
    }
    if (config.writablePath.empty()) {
        engine::logError("native: no writable path");
        return false;
    }
    std::filesystem::create_directories(config.writablePath, ec);
    if (!std::filesystem::is_directory(config.writablePath, ec)) {
        engine::logError("native: cannot use the writable path \"%s\"",
                         config.writablePath.c_str());
        return false;
    }
    std::string writable = config.writablePath;
    if (writable.back() != '/') {
        writable += '/';
    }

    // Whatever an earlier start left is gone: the engine starts as in a fresh process.
    engine::shutdown();
    engine::Director* director = engine::Director::getInstance();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(config.packageRoot);
    files->setWritablePath(writable);
    engine::UserDefault::getInstance()->setStorePath(writable +
                                                     engine::UserDefault::kDefaultFileName);
    // Labels measure and draw with the package's fonts from the first frame on.
    engine::TextRasterizer::setInstance(std::make_unique<engine::FontRasterizer>());

    // The host owns the surface: the view exists before the launch, as on a device, so the
    // delegate makes no window of its own.
    engine::View* view =
        engine::View::create("Fallbeat", engine::Size(float(config.width), float(config.height)));
    if (view == nullptr) {
        engine::logError("native: no view");
        return false;
    }
    director->setView(view);

    m_thread = std::this_thread::get_id();
    m_running = true;
    installAudio();
    installHistory(config.writablePath);
    // The settings screen's offset and lane keys act here; the volumes reach the mixer through
    // the engine's players.
    GameSettings::setPlatformHook([this](const GameSettings& settings) {
        applySettings(settings.audioOffsetMs, settings.laneKeys);
    });
    engine::Application& app = engine::Application::getInstance();
    app.setDelegate(&m_delegate);
    if (!app.launch()) {
        engine::logError("native: the game could not start");
        tearDown();
        return false;
    }
    GameSettings::load().apply();
    return true;
}

bool NativeGame::surfaceCreated(int width, int height) {
    if (!onGameThread("surfaceCreated")) {
        return false;
    }
    if (!usableSize(width, height)) {
        engine::logError("native: surface size %d x %d is not usable", width, height);
        return false;
    }
    std::string error;
    m_drawing = m_surface->surfaceCreated(width, height, error);
    if (!m_drawing) {
        engine::logError("native: cannot draw into the surface: %s", error.c_str());
        return false;
    }
    resize(width, height);
    return true;
}

bool NativeGame::frame(double seconds) {
    if (!onGameThread("frame")) {
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    // Without a current context (the host lost its surface) the frame runs without drawing.
    const bool draws = m_drawing && m_surface->hasCurrentContext();
    director->setRenderer(draws ? m_surface->renderer() : nullptr);
    const double dt = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestFrame) : 0.0;
    director->tick(float(dt));
    const engine::View* view = director->getView();
    return view != nullptr && !view->isEndRequested();
}

std::optional<double> NativeGame::eventTime(double eventTimeMs) const {
    if (!std::isfinite(eventTimeMs) || eventTimeMs < 0) {
        return std::nullopt;
    }
    // The game takes an event's age off the song clock read when it handles it: that needs a
    // clock that runs in real time. The host's player does; the library's mixer does once the
    // track's timestamps place it; pulls without them (a virtual clock) do not.
    if (m_audio && !m_audio->timed()) {
        return std::nullopt;
    }
    return eventTimeMs;
}

void NativeGame::touches(TouchPhase phase, std::span<const engine::TouchPoint> points,
                         double eventTimeMs) {
    if (!onGameThread("touches")) {
        return;
    }
    const std::optional<double> at = eventTime(eventTimeMs);
    std::vector<engine::TouchPoint> kept;
    kept.reserve(points.size());
    for (const engine::TouchPoint& p : points) {
        if (p.id >= 0 && std::isfinite(p.x) && std::isfinite(p.y)) {
            kept.push_back(p);
            kept.back().timeMs = at;
        } else {
            engine::logWarning("native: touch %d at (%g, %g) dropped", p.id, double(p.x),
                               double(p.y));
        }
    }
    engine::View* view = engine::Director::getInstance()->getView();
    if (kept.empty() || view == nullptr) {
        return;
    }
    switch (phase) {
    case TouchPhase::Began:
        view->handleTouchesBegan(kept);
        break;
    case TouchPhase::Moved:
        view->handleTouchesMoved(kept);
        break;
    case TouchPhase::Ended:
        view->handleTouchesEnded(kept);
        break;
    case TouchPhase::Cancelled:
        view->handleTouchesCancelled(kept);
        break;
    }
}

void NativeGame::backKey(double eventTimeMs) {
    if (!onGameThread("backKey")) {
        return;
    }
    const std::optional<double> at = eventTime(eventTimeMs);
    engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
    events.handleKey(engine::EventKeyboard::KeyCode::KEY_BACK, true, at);
    events.handleKey(engine::EventKeyboard::KeyCode::KEY_BACK, false, at);
}

bool NativeGame::typesLetters() {
    return gameMode == 1 && dynamic_cast<GameMainScene*>(
                                engine::Director::getInstance()->getRunningScene()) != nullptr;
}

void NativeGame::dispatch(const KeyAction& action, double eventTimeMs) {
    const std::optional<double> at = eventTime(eventTimeMs);
    engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
    const engine::TouchPoint point{action.touchId, action.at.x, action.at.y, at};
    const std::span<const engine::TouchPoint> one(&point, 1);
    switch (action.kind) {
    case KeyAction::Kind::TouchBegan:
        events.handleTouchesBegan(one);
        break;
    case KeyAction::Kind::TouchEnded:
        events.handleTouchesEnded(one);
        break;
    case KeyAction::Kind::TouchCancelled:
        events.handleTouchesCancelled(one);
        break;
    case KeyAction::Kind::KeyPressed:
    case KeyAction::Kind::KeyReleased:
        events.handleKey(action.key, action.kind == KeyAction::Kind::KeyPressed, at);
        break;
    }
}

void NativeGame::key(int androidKey, bool down, double eventTimeMs) {
    if (!onGameThread("key")) {
        return;
    }
    for (const KeyAction& action : m_keys.translate(androidKey, down, typesLetters())) {
        dispatch(action, eventTimeMs);
    }
}

void NativeGame::text(const std::string& utf8, double eventTimeMs) {
    if (!onGameThread("text")) {
        return;
    }
    (void)eventTimeMs; // typed text is taken when it is handled: nothing times it
    engine::dispatchTextInput(engine::Director::getInstance()->getEventDispatcher(), utf8);
}

void NativeGame::enterBackground() {
    if (onGameThread("enterBackground")) {
        // Keys held when the app leaves are let go: their releases will not come here.
        for (const KeyAction& action : m_keys.releaseAll()) {
            dispatch(action, -1.0);
        }
        engine::Application::getInstance().enterBackground();
        // The host may be killed in the background without another call.
        engine::UserDefault::getInstance()->flush();
    }
}

void NativeGame::enterForeground() {
    if (onGameThread("enterForeground")) {
        engine::Application::getInstance().enterForeground();
    }
}

void NativeGame::resize(int width, int height) {
    if (!onGameThread("resize")) {
        return;
    }
    if (!usableSize(width, height)) {
        engine::logError("native: frame size %d x %d is not usable", width, height);
        return;
    }
    if (engine::View* view = engine::Director::getInstance()->getView()) {
        view->setFrameSize(float(width), float(height));
    }
    m_surface->resize(width, height);
}

void NativeGame::stop() {
    if (onGameThread("stop")) {
        tearDown();
    }
}

void NativeGame::tearDown() {
    GameSettings::setPlatformHook(nullptr);
    if (m_audio) {
        // A later start begins in silence, as a fresh process does.
        media::Mixer& mixer = m_audio->mixer();
        mixer.stopMusic();
        mixer.stopAllEffects();
        m_songPlayer->reset();
    }
    // Scenes, schedules and the view, then every service newest first (the store flushed, the
    // engine's players on the mixer with them).
    engine::shutdown();
    uninstallHistory();
    // Keys held now will not come up in the next run's engine.
    m_keys = KeyInput();
    m_running = false;
}

void NativeGame::applySettings(double audioOffsetMs, const std::array<std::string, 4>& laneKeys) {
    m_audioOffsetMs = GameSettings::isOffsetValid(audioOffsetMs) ? audioOffsetMs : 0.0;
    if (m_audio) {
        m_audio->mixer().setUserOffset(m_audioOffsetMs / 1000.0);
    }
    std::array<engine::EventKeyboard::KeyCode, 4> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = GameSettings::laneKeyFromName(laneKeys[i]);
    }
    m_keys.setLaneKeys(keys);
}

void NativeGame::installHistory(const std::string& folder) {
    m_store = std::make_unique<history::ScoreHistory>(folder);
    // A device song the game did not name: the title the host's song list gave it.
    m_playHistory = std::make_unique<history::StoredPlayHistory>(
        *m_store, [](const std::string& path) -> std::string {
            const std::vector<std::string> urls = Lumo_MusicManager::getMusicURL();
            const std::vector<std::string> names = Lumo_MusicManager::getMusicName();
            for (std::size_t i = 0; i < urls.size() && i < names.size(); ++i) {
                if (urls[i] == path) {
                    return names[i];
                }
            }
            return {};
        });
    PlayHistory::install(m_playHistory.get());
    if (!m_hostBackend) {
        return;
    }
    // The totals board is the history's (RANKS shows it); the host still hears of each total, for
    // a games service of its own.
    m_hostBackend->own().add(
        kLumoHostActivityClassPath, "UpdateLeaderboards", "(I)V",
        [this](std::span<const engine::HostValue> a) -> std::optional<engine::HostValue> {
            const int total = a[0].toInt();
            if (m_store && !m_store->recordTotal(total)) {
                engine::logWarning("native: the total %d could not be kept", total);
            }
            static const std::optional<engine::HostSignature> signature =
                engine::HostSignature::parse("(I)V");
            if (auto method = m_hostBackend->host().findStaticMethod(
                    kLumoHostActivityClassPath, "UpdateLeaderboards", *signature)) {
                method->call(a);
            }
            return engine::HostValue();
        });
}

void NativeGame::uninstallHistory() {
    if (m_hostBackend) {
        m_hostBackend->own().remove(kLumoHostActivityClassPath, "UpdateLeaderboards", "(I)V");
    }
    PlayHistory::install(nullptr);
    m_playHistory.reset();
    m_store.reset();
}

void NativeGame::installAudio() {
    if (!m_audio || !m_running) {
        return;
    }
    engine::AudioEngine::getInstance()->setBackend(
        std::make_unique<media::MixerAudioBackend>(m_audio->mixer()));
    m_audio->mixer().setUserOffset(m_audioOffsetMs / 1000.0);
}

void NativeGame::uninstallAudio() {
    if (m_songPlayer) {
        m_songPlayer->unregister();
    }
    if (m_running) {
        // The engine's players fall silent; the backend that refers to the mixer is gone.
        engine::AudioEngine::getInstance()->setBackend(nullptr);
    }
    m_songPlayer.reset();
}

bool NativeGame::audioStart(int sampleRate) {
    if (!mayChangeAudio("audioStart")) {
        return false;
    }
    if (sampleRate < LibraryAudio::kMinRate || sampleRate > LibraryAudio::kMaxRate) {
        engine::logError("native: audio at %d Hz refused (%d to %d)", sampleRate,
                         LibraryAudio::kMinRate, LibraryAudio::kMaxRate);
        return false;
    }
    if (m_audio && m_audio->sampleRate() == sampleRate) {
        // A new track at the same rate: what plays goes on, the frames are counted anew.
        const std::lock_guard<std::mutex> lock(m_audioMutex);
        m_audio->newTrack();
        return true;
    }
    uninstallAudio();
    {
        const std::lock_guard<std::mutex> lock(m_audioMutex);
        m_audio = std::make_unique<LibraryAudio>(sampleRate);
    }
    m_songPlayer = std::make_unique<MixerSongPlayer>(m_audio->mixer());
    if (m_hostBackend) {
        m_songPlayer->registerIn(m_hostBackend->own());
    }
    installAudio();
    engine::log("native: the library plays its own sound at %d Hz", sampleRate);
    return true;
}

void NativeGame::audioStop() {
    if (!mayChangeAudio("audioStop") || !m_audio) {
        return;
    }
    uninstallAudio();
    const std::lock_guard<std::mutex> lock(m_audioMutex);
    m_audio.reset();
}

int NativeGame::audioPull(float* out, std::size_t frames, std::int64_t presentedFrame,
                          std::int64_t presentedNanos) {
    const std::lock_guard<std::mutex> lock(m_audioMutex);
    if (!m_audio) {
        std::fill(out, out + frames * media::Mixer::kChannels, 0.0f);
        return 0;
    }
    m_audio->pull(out, frames, presentedFrame, presentedNanos);
    return int(frames);
}

std::optional<double> NativeGame::songPosition() const {
    if (!onGameThread("songPosition") || !m_audio || !m_audio->mixer().hasSong()) {
        return std::nullopt;
    }
    return m_audio->mixer().songPosition();
}

std::optional<NativeGame::PlayStatus> NativeGame::playStatus() const {
    if (!onGameThread("playStatus")) {
        return std::nullopt;
    }
    const engine::Director* director = engine::Director::getInstance();
    if (director->isInTransition()) {
        return std::nullopt;
    }
    // The play's own session, not the pictures: the field on the stage, whose rules hold it.
    const Game4KeyLayer* field = Game4KeyLayer::running();
    if (field == nullptr) {
        return std::nullopt;
    }
    const PlayRules& rules = field->session.rules();
    PlayStatus status;
    status.perfect = rules.perfectCount;
    status.nice = rules.niceCount;
    status.great = rules.greatCount;
    status.miss = rules.missCount;
    status.score = rules.score;
    status.chartKeys = field->chartSize;
    return status;
}

} // namespace android_app
