// The game's engine lifetime and input when it runs as a library inside a host.
#include "platform/android/NativeGame.h"

#include "Classes/Game/play/Game4KeyLayer.h"
#include "engine/base/Log.h"
#include "engine/core/director/Application.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventKeyboard.h"
#include "engine/core/nodes/Scene.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/UserDefault.h"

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

NativeGame& NativeGame::instance() {
    static NativeGame game;
    return game;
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
    engine::Application& app = engine::Application::getInstance();
    app.setDelegate(&m_delegate);
    if (!app.launch()) {
        engine::logError("native: the game could not start");
        tearDown();
        return false;
    }
    return true;
}

bool NativeGame::frame(double seconds) {
    if (!onGameThread("frame")) {
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    const double dt = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestFrame) : 0.0;
    director->tick(float(dt));
    const engine::View* view = director->getView();
    return view != nullptr && !view->isEndRequested();
}

void NativeGame::touches(TouchPhase phase, std::span<const engine::TouchPoint> points) {
    if (!onGameThread("touches")) {
        return;
    }
    std::vector<engine::TouchPoint> kept;
    kept.reserve(points.size());
    for (const engine::TouchPoint& p : points) {
        if (p.id >= 0 && std::isfinite(p.x) && std::isfinite(p.y)) {
            kept.push_back(p);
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

void NativeGame::backKey() {
    if (!onGameThread("backKey")) {
        return;
    }
    engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
    events.handleKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    events.handleKey(engine::EventKeyboard::KeyCode::KEY_BACK, false);
}

void NativeGame::enterBackground() {
    if (onGameThread("enterBackground")) {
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
}

void NativeGame::stop() {
    if (onGameThread("stop")) {
        tearDown();
    }
}

void NativeGame::tearDown() {
    // Scenes, schedules and the view, then every service newest first (the store flushed).
    engine::shutdown();
    m_running = false;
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
