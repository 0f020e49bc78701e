// The song and the song list's preview on a mixer, as a host's song player answers the game: the
// song streams from its file (a seek opens it again at that point), the preview is cut on a
// thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace media {

class Mixer;

// Ownership: the mixer is not owned and must outlive the player. One thread calls it (the
// game's); the preview's cut runs on its own thread, cancelled and joined before the player goes.
class SongPlayer {
public:
    // `logName` opens the player's log lines ("desktop host", "native").
    SongPlayer(Mixer& mixer, std::string logName) : m_mixer(mixer), m_logName(std::move(logName)) {}
    ~SongPlayer();
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    // Opens `file` (the host's resolution of `url`; "" when it found none) and gives it to the
    // mixer; one that cannot be opened is logged under `url` and leaves no song.
    void open(const std::string& file, const std::string& url);
    // Starts or resumes; nothing once stopped or played to its end (until the next open): the game
    // asks on every return to the foreground, menus included, and a stopped song stays silent.
    void play();
    void pause();
    void stop();
    bool ended() const;
    double duration() const; // s
    double position() const; // s heard
    // The rate of the open song and of the next ones, percent (50..200, the pitch kept).
    void setRate(int percent);
    int rate() const;
    // The open song goes on from `ms`, playing or paused as it was.
    void seek(int ms);
    // The loudest part of `file` (the host's resolution of `url`), looping with fades, the menu
    // tune held meanwhile; a newer preview or a stop replaces it.
    void playPreview(const std::string& file, const std::string& url);
    void stopPreview();
    // Waits until the preview being cut is playing (or has failed).
    void waitForPreview();
    // The song second where the last preview was cut (-1 before one has been made).
    double previewStart() const { return m_previewStart.load(); }
    // The state a fresh game starts from: no song, no preview, 1x.
    void reset();

private:
    Mixer& m_mixer;
    const std::string m_logName;
    std::string m_songPath; // the open song's file, for a seek
    bool m_stopped = false;
    // The preview's cut: its thread, a cancel flag, and the request it answers (a newer one or a
    // stop makes its clip stale).
    std::thread m_previewThread;
    std::atomic<bool> m_previewCancel{false};
    std::mutex m_previewMutex;
    std::uint64_t m_previewRequest = 0; // under m_previewMutex
    std::atomic<double> m_previewStart{-1.0};
};

} // namespace media
