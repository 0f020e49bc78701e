// The host activity: the app's Java side whose static methods the game calls, its class path
// and its twenty-four methods with their exact signatures (docs/host.md tells what each does).
// Three of them run a music scan in the background; a host may lack them (an older one): the
// game then reads it as never scanning, and resetMusicData alone rebuilds the song list. A host
// without "sortTitles" leaves the song list in the game's own order.
#pragma once

#include <array>

// Class path of the host activity, as the call layer's lookups take it.
inline constexpr const char* kLumoHostActivityClassPath = "org/fallbeat/app/AppActivity";

// One host method: name and JNI signature.
struct Lumo_HostMethodInfo {
    const char* name;
    const char* signature;
};

// Every method the game calls on the host activity. A desktop host or a test fake registers
// these under kLumoHostActivityClassPath.
inline constexpr std::array<Lumo_HostMethodInfo, 24> kLumoHostActivityMethods = {{
    {"setAnalysisLevel", "(I)V"},
    {"processMusicFile", "(Ljava/lang/String;)V"},
    {"getPixHeight", "()[I"},
    {"getPixHeightMillTimes", "()[I"},
    {"getPixNumFrames", "()I"},
    {"resetMusicData", "()V"},
    {"beginMusicScan", "()V"},
    {"isMusicScanning", "()Z"},
    {"getMusicScanCount", "()I"},
    {"getMusicName", "()[Ljava/lang/String;"},
    {"getMusicURL", "()[Ljava/lang/String;"},
    {"getMusicArtist", "()[Ljava/lang/String;"},
    {"getMusicLength", "()[I"},
    {"sortTitles", "([Ljava/lang/String;)[I"},
    {"initPlayerWithURL", "(Ljava/lang/String;)V"},
    {"playMusic", "()V"},
    {"pauseMusic", "()V"},
    {"stopMusic", "()V"},
    {"isMusicPlayEnd", "()Z"},
    {"getMusicTimes", "()D"},
    {"getMusicCurTimes", "()D"},
    {"KeyBackClick", "()V"},
    {"ShowLeaderboards", "()V"},
    {"UpdateLeaderboards", "(I)V"},
}};

// Methods of the song player that a host may lack (an older one, or a player that cannot stretch
// or preview): the game then plays at 1x, cannot seek and shows no preview. Rates in percent of
// the song's own speed (50..200, the pitch kept), times in ms.
inline constexpr std::array<Lumo_HostMethodInfo, 5> kLumoHostActivityPlaybackMethods = {{
    {"setMusicRate", "(I)V"}, // the rate of the songs opened from now on, and of the open one
    {"getMusicRate", "()I"},  // the rate in force; 0 when the host cannot change it
    {"seekMusic", "(I)V"},    // the open song goes on from this ms, playing or paused as it was
    {"playPreview", "(Ljava/lang/String;)V"}, // a song's loudest part, looping, fading in and out,
                                              // the menu tune held meanwhile
    {"stopPreview", "()V"},
}};
