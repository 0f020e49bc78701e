// The host's song-player methods answered by the library's mixer.
#include "platform/android/MixerSongPlayer.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/host/NativeHostRegistry.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/SongStream.h"

#include <filesystem>
#include <system_error>

namespace android_app {

namespace {

using engine::HostValue;
using Args = std::span<const HostValue>;

constexpr Lumo_HostMethodInfo kSongPlayerMethods[] = {
    {"initPlayerWithURL", "(Ljava/lang/String;)V"},
    {"playMusic", "()V"},
    {"pauseMusic", "()V"},
    {"stopMusic", "()V"},
    {"isMusicPlayEnd", "()Z"},
    {"getMusicTimes", "()D"},
    {"getMusicCurTimes", "()D"},
};

// A device path as given when it names a file, else the package's file of that name.
std::string resolveSongPath(const std::string& url) {
    std::error_code ec;
    if (!url.empty() && std::filesystem::is_regular_file(url, ec)) {
        return url;
    }
    return url.empty() ? std::string() : engine::FileUtils::getInstance()->fullPathForFilename(url);
}

} // namespace

MixerSongPlayer::~MixerSongPlayer() {
    unregister();
}

void MixerSongPlayer::initPlayerWithURL(const std::string& url) {
    m_stopped = false;
    const std::string file = resolveSongPath(url);
    std::string error = "no such file";
    std::unique_ptr<media::SongStream> song =
        file.empty() ? nullptr : media::SongStream::open(file, m_mixer.sampleRate(), error);
    if (!song) {
        engine::logError("native: cannot open the song %s: %s", url.c_str(), error.c_str());
        m_mixer.unloadSong();
        return;
    }
    m_mixer.loadSong(std::move(song));
}

void MixerSongPlayer::playMusic() {
    if (!m_stopped && !m_mixer.isSongEnded()) {
        m_mixer.playSong();
    }
}

void MixerSongPlayer::pauseMusic() {
    m_mixer.pauseSong();
}

void MixerSongPlayer::stopMusic() {
    m_stopped = true;
    m_mixer.stopSong();
}

bool MixerSongPlayer::isMusicPlayEnd() const {
    return m_mixer.isSongEnded();
}

double MixerSongPlayer::musicTimes() const {
    return m_mixer.songDuration();
}

double MixerSongPlayer::musicCurTimes() const {
    return m_mixer.songPosition();
}

void MixerSongPlayer::registerIn(engine::NativeHostRegistry& registry) {
    unregister();
    m_registry = &registry;
    const std::string cls = kLumoHostActivityClassPath;
    auto none = [](auto fn) {
        return [fn](Args) -> std::optional<HostValue> {
            fn();
            return HostValue();
        };
    };
    registry.add(cls, "initPlayerWithURL", "(Ljava/lang/String;)V",
                 [this](Args a) -> std::optional<HostValue> {
                     initPlayerWithURL(a[0].isNull() ? std::string() : *a[0].string());
                     return HostValue();
                 });
    registry.add(cls, "playMusic", "()V", none([this] { playMusic(); }));
    registry.add(cls, "pauseMusic", "()V", none([this] { pauseMusic(); }));
    registry.add(cls, "stopMusic", "()V", none([this] { stopMusic(); }));
    registry.add(cls, "isMusicPlayEnd", "()Z", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofBoolean(isMusicPlayEnd());
    });
    registry.add(cls, "getMusicTimes", "()D", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofDouble(musicTimes());
    });
    registry.add(cls, "getMusicCurTimes", "()D", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofDouble(musicCurTimes());
    });
}

void MixerSongPlayer::unregister() {
    if (m_registry == nullptr) {
        return;
    }
    for (const Lumo_HostMethodInfo& m : kSongPlayerMethods) {
        m_registry->remove(kLumoHostActivityClassPath, m.name, m.signature);
    }
    m_registry = nullptr;
}

} // namespace android_app
