// The platform side of the music facade: one host activity method per operation, through the
// JNI call layer. Despite its name it runs on every platform: on the desktop the host methods
// live in the native registry, so the facade, this class and the call layer are one code path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stateless; every call crosses to the host (nothing is cached). Engine thread only. A missing
// host method makes an operation do nothing and yield false, 0.0 or an empty list.
class ANDROID_MusicManager {
public:
    // "resetMusicData" "()V": rebuild the device song list before it is read.
    static void resetMusicData();
    // "beginMusicScan" "()V": start rebuilding the list on the host's own thread, return at once.
    static void beginMusicScan();
    // "isMusicScanning" "()Z": true while that scan runs (false when the host lacks it).
    static bool isMusicScanning();
    // "getMusicScanCount" "()I": files that scan has examined so far (0 when the host lacks it).
    static int getMusicScanCount();
    // "getMusicName" "()[Ljava/lang/String;": device song titles, a copy the caller owns.
    static std::vector<std::string> getMusicName();
    // "getMusicURL" "()[Ljava/lang/String;": device song paths, in the order of the titles.
    static std::vector<std::string> getMusicURL();
    // "getMusicArtist" "()[Ljava/lang/String;": device song artists ("" unknown), same order.
    static std::vector<std::string> getMusicArtist();
    // "getMusicLength" "()[I": device song lengths in seconds (0 unknown), same order.
    static std::vector<int32_t> getMusicLength();
    // "sortTitles" "([Ljava/lang/String;)[I": the indices of `titles` in the order of the
    // device's collation; empty when the host has no such order.
    static std::vector<int32_t> sortTitles(const std::vector<std::string>& titles);
    // "initPlayerWithURL" "(Ljava/lang/String;)V": open a song (asset path of a built-in song,
    // or a device path) for playMusic(). The text is copied; null reads as "".
    static void initPlayerWithURL(const char* url);
    // "playMusic" "()V": start or resume.
    static void playMusic();
    // "pauseMusic" "()V": pause, keeping the position.
    static void pauseMusic();
    // "stopMusic" "()V"
    static void stopMusic();
    // "isMusicPlayEnd" "()Z": true once the song has played to its end.
    static bool isMusicPlayEnd();
    // "getMusicTimes" "()D": duration of the song, seconds.
    static double getMusicTimes();
    // "getMusicCurTimes" "()D": playback position, seconds.
    static double getMusicCurTimes();
    // "setMusicRate" "(I)V", "getMusicRate" "()I" (0: the host cannot), in percent.
    static void setMusicRate(int percent);
    static int getMusicRate();
    // "seekMusic" "(I)V": the open song goes on from `ms`.
    static void seekMusic(int ms);
    // "playPreview" "(Ljava/lang/String;)V", "stopPreview" "()V".
    static void playPreview(const std::string& url);
    static void stopPreview();
};
