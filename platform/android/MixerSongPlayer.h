// The song player of the host methods ("initPlayerWithURL" ... "getMusicCurTimes") on the
// library's own mixer, for a host that pulls the library's sound: the song streams from its file
// and its clock is the mixer's sample clock.
#pragma once

#include <string>

namespace engine {
class NativeHostRegistry;
}
namespace media {
class Mixer;
}

namespace android_app {

// Ownership: the mixer is not owned and must outlive the player; functions registered in a
// registry call into this object, so it must outlive their registration (unregister() removes
// them). Game thread only.
class MixerSongPlayer {
public:
    explicit MixerSongPlayer(media::Mixer& mixer) : m_mixer(mixer) {}
    ~MixerSongPlayer();
    MixerSongPlayer(const MixerSongPlayer&) = delete;
    MixerSongPlayer& operator=(const MixerSongPlayer&) = delete;

    // Registers the seven song-player methods under the host activity's class path.
    void registerIn(engine::NativeHostRegistry& registry);
    void unregister();

    // A built-in song's package path ("res/music/...") or a device path. Opened here (the format
    // checked), decoded block by block while it plays; a song that cannot be opened is logged and
    // leaves no song.
    void initPlayerWithURL(const std::string& url);
    // Starts or resumes; nothing once stopped or played to its end (until the next
    // initPlayerWithURL): the game calls it on every return to the foreground, menus included.
    void playMusic();
    void pauseMusic();
    void stopMusic();
    bool isMusicPlayEnd() const;
    double musicTimes() const;    // s
    double musicCurTimes() const; // s heard

private:
    media::Mixer& m_mixer;
    bool m_stopped = false;
    engine::NativeHostRegistry* m_registry = nullptr;
};

} // namespace android_app
