// The host's song-player methods answered by the library's mixer.
#include "platform/android/MixerSongPlayer.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/host/NativeHostRegistry.h"

#include <filesystem>
#include <system_error>

namespace android_app {

namespace {

using engine::HostValue;
using Args = std::span<const HostValue>;

// Used by unregister() to take these seven entries out again. registerIn() spells out the same
// names and signatures itself, so a change to one has to be made in both, or an entry would stay
// behind with a function that still points at this player.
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
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so an unreadable path simply falls through to the package lookup. A relative path is tried
    // against the working directory first.
    if (!url.empty() && std::filesystem::is_regular_file(url, ec)) {
        return url;
    }
    return url.empty() ? std::string() : engine::FileUtils::getInstance()->fullPathForFilename(url);
}

} // namespace

// The registered functions capture this object, so they have to leave the registry before its
// members go.
MixerSongPlayer::~MixerSongPlayer() {
    unregister();
}

void MixerSongPlayer::initPlayerWithURL(const std::string& url) {
    // The player gets both the resolved path and the url as the caller gave it.
    m_songs.open(resolveSongPath(url), url);
}

void MixerSongPlayer::playMusic() {
    m_songs.play();
}

void MixerSongPlayer::pauseMusic() {
    m_songs.pause();
}

void MixerSongPlayer::stopMusic() {
    m_songs.stop();
}

bool MixerSongPlayer::isMusicPlayEnd() const {
    return m_songs.ended();
}

double MixerSongPlayer::musicTimes() const {
    return m_songs.duration();
}

double MixerSongPlayer::musicCurTimes() const {
    return m_songs.position();
}

void MixerSongPlayer::setMusicRate(int percent) {
    m_songs.setRate(percent);
}

int MixerSongPlayer::musicRate() const {
    return m_songs.rate();
}

void MixerSongPlayer::seekMusic(int ms) {
    m_songs.seek(ms);
}

void MixerSongPlayer::playPreview(const std::string& url) {
    m_songs.playPreview(resolveSongPath(url), url);
}

void MixerSongPlayer::stopPreview() {
    m_songs.stopPreview();
}

// Leaves the registration alone: after NativeGame's tear-down resets the player, the host methods
// are still answered here for the next start.
void MixerSongPlayer::reset() {
    m_songs.reset();
}

// Drops any earlier registration first, so the player sits in one registry at most and m_registry
// is enough to undo it.
void MixerSongPlayer::registerIn(engine::NativeHostRegistry& registry) {
    unregister();
    m_registry = &registry;
    const std::string cls = kLumoHostActivityClassPath;
    // Adapts an action without arguments or result to the registry's function type. The action is
    // captured by value because the wrapper outlives this call.
    auto none = [](auto fn) {
        return [fn](Args) -> std::optional<HostValue> {
            fn();
            return HostValue();
        };
    };
    registry.add(cls, "initPlayerWithURL", "(Ljava/lang/String;)V",
                 [this](Args a) -> std::optional<HostValue> {
                     // A null Java string becomes an empty url, which resolveSongPath() passes on
                     // as an empty path; without the check the string would be dereferenced
                     // regardless.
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
    // The percentage goes on unchecked: 150 reaches the song player as 150.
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

// The registry is kept as a bare pointer and used here, so it must still exist at this point.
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
    // Makes a repeated call do nothing: uninstallAudio() unregisters, then destroys the player,
    // whose destructor comes here again.
    m_registry = nullptr;
}

} // namespace android_app
