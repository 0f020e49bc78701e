// The song player of the host methods ("initPlayerWithURL" ... "getMusicCurTimes") on the
// library's own mixer, for a host that pulls the library's sound: the song streams from its file
// and its clock is the mixer's sample clock.
#pragma once

#include "media/mixer/SongPlayer.h"

#include <string>

namespace engine {
class NativeHostRegistry;
}

namespace android_app {

// Ownership: the mixer is not owned and must outlive the player; functions registered in a
// registry call into this object, so it must outlive their registration (unregister() removes
// them). Game thread only (media::SongPlayer cuts the preview on a thread of its own).
class MixerSongPlayer {
public:
    explicit MixerSongPlayer(media::Mixer& mixer) : m_songs(mixer, "native") {}
    ~MixerSongPlayer();
    MixerSongPlayer(const MixerSongPlayer&) = delete;
    MixerSongPlayer& operator=(const MixerSongPlayer&) = delete;

    // Registers the song-player methods (the seven of the facade and the five optional ones of
    // rate, seek and preview) under the host activity's class path.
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
    // The rate of the songs opened from now on and of the open one, percent (50..200, the pitch
    // kept); getMusicRate reads it.
    void setMusicRate(int percent);
    int musicRate() const;
    // The open song goes on from `ms`, playing or paused as it was.
    void seekMusic(int ms);
    // The song's loudest part, looping with fades, the menu tune held meanwhile; cut on a thread
    // of its own, so the song list does not wait for it.
    void playPreview(const std::string& url);
    void stopPreview();
    // The state a fresh game starts from: no song, no preview, 1x.
    void reset();

private:
    media::SongPlayer m_songs;
    engine::NativeHostRegistry* m_registry = nullptr;
};

} // namespace android_app
