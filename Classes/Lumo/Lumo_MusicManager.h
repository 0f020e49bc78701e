// The kit's music facade: the only way game code plays the song of a play and reads the
// device's music library. Each operation forwards to ANDROID_MusicManager's of the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stateless; all operations static, synchronous, engine thread only. Times are seconds (double)
// in both directions. A host that lacks a method makes its operation do nothing and yield
// false, 0.0 or an empty list; no error reaches the caller.
class Lumo_MusicManager {
public:
    // Rebuilds the host's device song list; call before getMusicName()/getMusicURL(). When a
    // scan begun by beginMusicScan() runs, the host waits for it and takes its result.
    static void resetMusicData();
    // Starts a scan of the device's music on the host's own thread and returns at once (nothing
    // while one runs); isMusicScanning() is true until it ends, getMusicScanCount() counts the
    // files it has examined. The list changes only at the next resetMusicData(). A host without
    // these methods reads as not scanning with a count of 0: resetMusicData() alone then does.
    static void beginMusicScan();
    static bool isMusicScanning();
    static int getMusicScanCount();
    // Titles of the device songs, paired by index with getMusicURL().
    static std::vector<std::string> getMusicName();
    // Paths of the device songs, same order as the titles.
    static std::vector<std::string> getMusicURL();
    // Artists ("" unknown) and lengths in seconds (0 unknown) of the device songs, same order;
    // a host may give shorter lists or none.
    static std::vector<std::string> getMusicArtist();
    static std::vector<int32_t> getMusicLength();
    // The indices of `titles` in the order of the device's collation; empty when the host has
    // none (the caller keeps its own order).
    static std::vector<int32_t> sortTitles(const std::vector<std::string>& titles);
    // Opens the song at `url` for playMusic(); the text is copied.
    static void initPlayerWithURL(const char* url);
    // Starts or resumes the song.
    static void playMusic();
    // Pauses the song, keeping its position.
    static void pauseMusic();
    static void stopMusic();
    // True once the song has played to its end.
    static bool isMusicPlayEnd();
    // Duration of the song, seconds.
    static double getMusicTimes();
    // Playback position, seconds; polled every frame of a play.
    static double getMusicCurTimes();
    // The playback rate of the songs opened from now on (0.5..2.0, the pitch kept); the rate
    // in force, or 0 when the host cannot change it (it then plays every song at 1).
    static void setMusicRate(double rate);
    static double getMusicRate();
    // The open song goes on from `seconds`, playing or paused as it was.
    static void seekMusic(double seconds);
    // The loudest part of the song at `url`, looping with fades while the menu tune is held;
    // stopPreview fades it out and lets the tune go on.
    static void playPreview(const std::string& url);
    static void stopPreview();
};
