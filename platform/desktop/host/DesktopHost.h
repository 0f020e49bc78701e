// The desktop host activity: the twenty-four host methods the game calls, on the mixer, the
// music folder (scanned through its index, in the background when asked), media/'s analysis, the
// score history (with the leaderboard totals), the order of titles (ICU's collation) and the
// window's dialogs.
#pragma once

#include "media/SongAnalyzer.h"
#include "media/mixer/SongPlayer.h"
#include "platform/desktop/host/AnalysisCache.h"
#include "platform/desktop/host/LibraryIndex.h"
#include "platform/desktop/host/MusicLibrary.h"
#include "platform/desktop/host/TitleCollator.h"
#include "platform/history/ScoreHistory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class NativeHostRegistry;
}
namespace media {
class Mixer;
struct PcmBuffer;
} // namespace media

namespace desktop {

struct DesktopHostConfig {
    // Resolved folders (DataPaths). The data folder holds the analysis cache, the music folder's
    // index and the score history.
    std::string dataDir;
    std::string musicDir;
    // The locale whose collation orders the song titles ("sortTitles"), as ICU names it ("" or
    // "root" for the root collation); none: the user's (TitleCollator::userLocale).
    std::optional<std::string> collationLocale;
    // Whether beginMusicScan returns only once its scan has ended (a scripted or headless run:
    // the song list is then filled on the same frame every run). The scan still runs on its
    // thread, so a scan and the index behave as in the window.
    bool scanWaits = false;
    // "KeyBackClick": asks the player whether to quit (true: quit now; false: not now, the asker
    // may quit later through `quit`). Null quits without asking.
    std::function<bool()> confirmQuit;
    // Ends the game (the platform stops its loop). Null does nothing.
    std::function<void()> quit;
    // "ShowLeaderboards": shows the table text. Null prints it to standard output.
    std::function<void(const std::string& table)> showLeaderboards;
};

// Owns the song library, the analysis frames of the last analysed song and the score history; the
// mixer is not owned and must outlive the host. Registered methods call into this object, so
// it must stay alive while they are registered: the destructor removes them. Engine thread,
// except the song list's getters, which any thread may call. A music scan started by
// beginMusicScan runs on a worker thread of its own; engine::shutdown() or the destructor stops
// it and waits for it.
class DesktopHost {
public:
    DesktopHost(media::Mixer& mixer, DesktopHostConfig config);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Registers all twenty-four methods under kLumoHostActivityClassPath, replacing any there.
    void registerMethods(engine::NativeHostRegistry& registry);
    void unregisterMethods();

    // The host methods, by their host names' meaning.
    // The level of the next analyses: 0 easy, 1 normal (the default), 2 hard; others read as 1.
    void setAnalysisLevel(int level);
    void processMusicFile(const std::string& path);
    // The dense frames, made from the compact ones when asked (8 bytes a frame).
    std::vector<std::int32_t> pixHeight() const { return m_frames.heights(); }
    std::vector<std::int32_t> pixHeightMillTimes() const { return m_frames.times(); }
    int pixNumFrames() const { return m_frames.count(); }
    // Rebuilds the song list: takes the result of the scan beginMusicScan started (waiting for
    // it when it still runs), else scans the music folder now, through the index. The getters'
    // lists change only here.
    void resetMusicData();
    // Starts a scan of the music folder on a worker thread and returns at once; does nothing
    // while one runs. Its result waits for the next resetMusicData.
    void beginMusicScan();
    // True while the scan beginMusicScan started runs.
    bool isMusicScanning() const { return m_scanning.load(); }
    // Audio files the running (or last) scan has examined so far.
    int musicScanCount() const { return m_scanCount.load(); }
    std::vector<std::string> musicNames() const;
    // Artists and lengths (whole seconds) of the device songs, in the order of the titles.
    std::vector<std::string> musicArtists() const;
    std::vector<int32_t> musicSeconds() const;
    std::vector<std::string> musicURLs() const;
    // "sortTitles": the indices of `titles` in the order of the collation (TitleCollator); the
    // indices as they stand when there is no collation.
    std::vector<int32_t> sortTitles(const std::vector<std::string>& titles);
    void initPlayerWithURL(const std::string& url);
    // Starts or resumes the song opened by initPlayerWithURL; does nothing once it was stopped
    // or has played to its end (until the next initPlayerWithURL).
    void playMusic();
    void pauseMusic();
    void stopMusic();
    bool isMusicPlayEnd() const;
    double musicTimes() const;
    double musicCurTimes() const;
    // The optional song player methods (kLumoHostActivityPlaybackMethods): the rate in percent
    // (50..200) of the open song and the next ones, a seek of the open song to `ms`, and the
    // preview of a song (made on a thread of its own; a newer one replaces it).
    void setMusicRate(int percent);
    int musicRate() const;
    void seekMusic(int ms);
    void playPreview(const std::string& url);
    void stopPreview();
    // The song second where the last preview was cut (-1 before one has been made).
    double previewStart() const { return m_songs.previewStart(); }
    // Waits until the preview being made is playing (or has failed); tests and scripted runs.
    void waitForPreview();
    void keyBackClick();
    void showLeaderboards();
    void updateLeaderboards(int total);

    // A built-in song's package path or a device path to a file: the path as given when it
    // names a file, else the file lookup's result; "" when neither finds it.
    static std::string resolveSongPath(const std::string& url);

    // Why the last "processMusicFile" gave no frames, in plain words (without the file name);
    // "" when it gave some.
    const std::string& analysisError() const { return m_analysisError; }
    // Whether a song that cannot be analysed is logged (the default). A caller that reports the
    // refusal itself turns it off, so the cause is told once.
    void setLogsAnalysisErrors(bool on) { m_logsAnalysisErrors = on; }
    // Analyses actually run (cache hits not counted).
    int analysesRun() const { return m_analysesRun; }
    // The score history: the plays and the totals board of "UpdateLeaderboards".
    history::ScoreHistory& history() { return m_history; }
    // True when the last total, or any play or total of this run, could not be written to the
    // history.
    bool leaderboardFailed() const { return m_leaderboardFailed || m_history.writeFailed(); }
    const DesktopHostConfig& config() const { return m_config; }

private:
    void stopMusicScan();
    void publish(std::vector<MusicLibrary::Track> tracks);

    DesktopHostConfig m_config;
    AnalysisCache m_cache;
    history::ScoreHistory m_history;
    LibraryIndex m_index;
    // The song list the getters read.
    mutable std::mutex m_tracksMutex;
    std::vector<MusicLibrary::Track> m_tracks;
    // The background scan: its thread, whether it runs, its count and its result (under
    // m_scanMutex) until resetMusicData takes it.
    std::thread m_scanThread;
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_stopScan{false};
    std::atomic<int> m_scanCount{0};
    std::mutex m_scanMutex;
    std::optional<std::vector<MusicLibrary::Track>> m_scanResult;
    // Whether the engine's lifetime holds the teardown that stops the scan.
    bool m_scanInLifetime = false;
    std::string m_scanLifetimeName;
    // Made on the first "sortTitles" (ICU's collation data is read then); null when it failed.
    std::unique_ptr<TitleCollator> m_collator;
    bool m_collatorMade = false;
    media::AnalysisFrames m_frames;
    std::string m_analysisError;
    bool m_logsAnalysisErrors = true;
    bool m_leaderboardFailed = false;
    // The last analysis that gave frames, under its store key (path, size, mtime).
    std::string m_lastKey;
    media::Level m_level = media::Level::Normal;
    media::AnalysisFrames m_lastFrames;
    int m_analysesRun = 0;
    engine::NativeHostRegistry* m_registry = nullptr;
    media::SongPlayer m_songs;
};

} // namespace desktop
