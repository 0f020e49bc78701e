// The headless game fixture: engine set-up as the shell and the loading scene do it, plus a
// scripted song player on the fake host.
#include "tests/support/game/GameFixture.h"

#include <algorithm>
#include <cmath>

#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/GameLoadingScene.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Scheduler.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/textures/SpriteFrameCache.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace testing_support {

using engine::HostValue;

void SongClock::advance(double dt) {
    if (!playing || ended) {
        return;
    }
    position += dt * rate;
    if (position >= length) {
        position = length;
        playing = false;
        ended = true;
    }
}

std::string GameFixture::sourceDir() {
    if (const char* dir = std::getenv("FALLBEAT_SOURCE_DIR"); dir && *dir) {
        return dir;
    }
    std::string_view file = __FILE__;
    constexpr std::string_view suffix = "/tests/support/game/GameFixture.cpp";
    if (file.size() > suffix.size() && file.substr(file.size() - suffix.size()) == suffix) {
        return std::string(file.substr(0, file.size() - suffix.size()));
    }
    return ".";
}

GameFixture::GameFixture() : GameFixture(Options{}) {}

GameFixture::GameFixture(Options options)
    : m_app(std::make_unique<HeadlessApp>(options.recordDraws ? HeadlessApp::Rendering::Recording
                                                              : HeadlessApp::Rendering::Null)),
      m_host(kLumoHostActivityClassPath) {
    m_song.length = options.songSeconds;

    // The HeadlessApp started from a shut-down engine. Asset lookup as the shell installs it
    // at launch.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(sourceDir());
    files->addSearchPath("res");
    files->setSearchResolutionsOrder(
        {AppDelegate::kResourceFolders.begin(), AppDelegate::kResourceFolders.end()});

    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::string pattern = (base / "fallbeat-game-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) {
        m_writable = std::string(made) + "/";
    }
    files->setWritablePath(m_writable);
    engine::UserDefault::getInstance()->setStorePath(m_writable +
                                                     engine::UserDefault::kDefaultFileName);

    auto backend = std::make_unique<engine::RecordingAudioBackend>();
    m_audio = backend.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(backend));

    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : GameLoadingScene::kSheets) {
        if (!frames->isSpriteFramesWithFileLoaded(sheet)) {
            frames->addSpriteFramesWithFile(sheet);
        }
    }

    defineHost();
    // The song clock steps after the actions and before every node's update of the frame.
    engine::Director::getInstance()->getScheduler().scheduleUpdate(
        &m_song, engine::Scheduler::PRIORITY_SYSTEM + 1, false,
        [this](float dt) { m_song.advance(dt); });
}

GameFixture::~GameFixture() {
    engine::Director::getInstance()->getScheduler().unscheduleUpdate(&m_song);
    m_app.reset(); // shuts the engine down, the store flushed into the writable folder
    if (!m_writable.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_writable, error);
    }
}

void GameFixture::defineHost() {
    m_host.defineDefaults(kLumoHostActivityMethods);
    using Args = std::span<const HostValue>;
    m_host.defineHandler("initPlayerWithURL", "(Ljava/lang/String;)V", [this](Args args) {
        m_song.url = args.empty() || !args[0].string() ? "" : *args[0].string();
        m_song.position = 0.0;
        m_song.playing = false;
        m_song.ended = false;
        m_song.stopped = false;
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("playMusic", "()V", [this](Args) {
        m_song.playing = !m_song.ended && !m_song.stopped;
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("pauseMusic", "()V", [this](Args) {
        m_song.playing = false;
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("stopMusic", "()V", [this](Args) {
        m_song.playing = false;
        m_song.stopped = true;
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("isMusicPlayEnd", "()Z", [this](Args) {
        return std::optional<HostValue>(HostValue::ofBoolean(m_song.ended));
    });
    m_host.defineHandler("getMusicTimes", "()D", [this](Args) {
        return std::optional<HostValue>(HostValue::ofDouble(m_song.length));
    });
    m_host.defineHandler("getMusicCurTimes", "()D", [this](Args) {
        return std::optional<HostValue>(HostValue::ofDouble(m_song.position));
    });
    // The optional player methods, as a player that can stretch, seek and preview has them.
    m_host.defineHandler("setMusicRate", "(I)V", [this](Args args) {
        m_song.rate = std::clamp(args.empty() ? 100 : args[0].toInt(), 50, 200) / 100.0;
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("getMusicRate", "()I", [this](Args) {
        return std::optional<HostValue>(HostValue::ofInt(int(std::lround(m_song.rate * 100))));
    });
    m_host.defineHandler("seekMusic", "(I)V", [this](Args args) {
        m_song.position = std::min(m_song.length, (args.empty() ? 0 : args[0].toInt()) / 1000.0);
        m_song.ended = false;
        ++m_song.seeks;
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("playPreview", "(Ljava/lang/String;)V", [this](Args args) {
        m_song.preview = args.empty() || !args[0].string() ? "" : *args[0].string();
        return std::optional<HostValue>(HostValue());
    });
    m_host.defineHandler("stopPreview", "()V", [this](Args) {
        m_song.preview.clear();
        return std::optional<HostValue>(HostValue());
    });
}

void GameFixture::frames(int n) {
    for (int i = 0; i < n; ++i) {
        m_app->frames(1);
        if (m_player) {
            m_player->step();
        }
    }
}

void GameFixture::advance(double seconds) {
    const int whole = static_cast<int>(seconds * 60.0 + 1e-6);
    frames(whole);
}

} // namespace testing_support
