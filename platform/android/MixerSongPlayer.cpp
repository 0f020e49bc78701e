// The host's song-player methods answered by the library's mixer.
#include "platform/android/MixerSongPlayer.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/host/NativeHostRegistry.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/SongPreview.h"
#include "media/mixer/SongStream.h"

#include <algorithm>
#include <cmath>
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

// The song list's preview: as long and as soft at its ends as the desktop's.
constexpr double kPreviewSeconds = 15.0;
constexpr double kPreviewFadeSeconds = 0.8;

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
    m_previewCancel = true;
    joinPreview();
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
        m_songPath.clear();
        return;
    }
    m_songPath = file;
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

void MixerSongPlayer::setMusicRate(int percent) {
    m_mixer.setSongRate(std::clamp(percent, 50, 200) / 100.0);
}

int MixerSongPlayer::musicRate() const {
    return static_cast<int>(std::lround(m_mixer.songRate() * 100.0));
}

void MixerSongPlayer::seekMusic(int ms) {
    if (m_songPath.empty()) {
        return;
    }
    std::string error;
    std::unique_ptr<media::SongStream> song =
        media::SongStream::open(m_songPath, m_mixer.sampleRate(), error);
    if (!song) {
        engine::logError("native: cannot seek the song %s", error.c_str());
        return;
    }
    const double seconds = std::max(0, ms) / 1000.0;
    song->skip(static_cast<std::uint64_t>(seconds * m_mixer.sampleRate()));
    m_mixer.seekSong(std::move(song), seconds);
}

void MixerSongPlayer::joinPreview() {
    if (m_previewThread.joinable()) {
        m_previewThread.join();
    }
}

void MixerSongPlayer::playPreview(const std::string& url) {
    const std::string file = resolveSongPath(url);
    m_previewCancel = true;
    joinPreview();
    m_previewCancel = false;
    std::uint64_t request = 0;
    {
        const std::lock_guard<std::mutex> lock(m_previewMutex);
        request = ++m_previewRequest;
    }
    if (file.empty()) {
        engine::logWarning("native: no preview of %s: no such file", url.c_str());
        return;
    }
    m_previewThread = std::thread([this, file, request] {
        std::string error;
        media::PreviewClip clip =
            media::makePreviewClip(file, m_mixer.sampleRate(), kPreviewSeconds, kPreviewFadeSeconds,
                                   error, &m_previewCancel);
        const std::lock_guard<std::mutex> lock(m_previewMutex);
        if (request != m_previewRequest) {
            return; // a newer preview, or a stop, came meanwhile
        }
        if (!clip.clip) {
            if (!error.empty()) {
                engine::logWarning("native: no preview: %s", error.c_str());
            }
            return;
        }
        m_mixer.playPreview(std::move(clip.clip), kPreviewFadeSeconds);
    });
}

void MixerSongPlayer::stopPreview() {
    m_previewCancel = true;
    const std::lock_guard<std::mutex> lock(m_previewMutex);
    ++m_previewRequest;
    m_mixer.stopPreview(kPreviewFadeSeconds);
}

void MixerSongPlayer::reset() {
    m_previewCancel = true;
    joinPreview();
    {
        const std::lock_guard<std::mutex> lock(m_previewMutex);
        ++m_previewRequest;
    }
    m_mixer.stopPreview(0.0);
    m_mixer.unloadSong();
    m_mixer.setSongRate(1.0);
    m_songPath.clear();
    m_stopped = false;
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
    registry.add(cls, "setMusicRate", "(I)V", [this](Args a) -> std::optional<HostValue> {
        setMusicRate(a[0].toInt());
        return HostValue();
    });
    registry.add(cls, "getMusicRate", "()I", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofInt(musicRate());
    });
    registry.add(cls, "seekMusic", "(I)V", [this](Args a) -> std::optional<HostValue> {
        seekMusic(a[0].toInt());
        return HostValue();
    });
    registry.add(cls, "playPreview", "(Ljava/lang/String;)V",
                 [this](Args a) -> std::optional<HostValue> {
                     playPreview(a[0].isNull() ? std::string() : *a[0].string());
                     return HostValue();
                 });
    registry.add(cls, "stopPreview", "()V", none([this] { stopPreview(); }));
}

void MixerSongPlayer::unregister() {
    if (m_registry == nullptr) {
        return;
    }
    for (const Lumo_HostMethodInfo& m : kSongPlayerMethods) {
        m_registry->remove(kLumoHostActivityClassPath, m.name, m.signature);
    }
    for (const Lumo_HostMethodInfo& m : kLumoHostActivityPlaybackMethods) {
        m_registry->remove(kLumoHostActivityClassPath, m.name, m.signature);
    }
    m_registry = nullptr;
}

} // namespace android_app
