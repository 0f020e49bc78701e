// The desktop host's methods and their registration in the native registry.
#include "platform/desktop/host/DesktopHost.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/host/NativeHostRegistry.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace desktop {

using engine::HostValue;
using Args = std::span<const HostValue>;

DesktopHost::DesktopHost(media::Mixer& mixer, DesktopHostConfig config)
    : m_config(std::move(config)), m_cache(m_config.dataDir), m_history(m_config.dataDir),
      m_index(m_config.dataDir), m_songs(mixer, "desktop host") {}

DesktopHost::~DesktopHost() {
    m_songs.stopPreview();
    m_songs.waitForPreview();
    stopMusicScan();
    unregisterMethods();
}

std::string DesktopHost::resolveSongPath(const std::string& url) {
    std::error_code ec;
    if (!url.empty() && std::filesystem::is_regular_file(url, ec)) {
        return url;
    }
    return engine::FileUtils::getInstance()->fullPathForFilename(url);
}

void DesktopHost::setAnalysisLevel(int level) {
    if (level < 0 || level > 2) {
        engine::logWarning("desktop host: analysis level %d is none of 0, 1, 2; using 1 (normal)",
                           level);
        level = 1;
    }
    m_level = static_cast<media::Level>(level);
}

void DesktopHost::processMusicFile(const std::string& path) {
    m_frames = {};
    m_analysisError.clear();
    const std::string file = resolveSongPath(path);
    if (file.empty()) {
        m_analysisError = "no such file";
        if (m_logsAnalysisErrors) {
            engine::logError("desktop host: cannot analyse %s: no such file", path.c_str());
        }
        return;
    }
    // The game asks twice for a song it starts (the song list checks that it gives keys): the
    // last analysis is kept, so the second request neither reads the store nor decodes again.
    const std::string key = AnalysisCache::keyFor(file, m_level);
    if (!key.empty() && key == m_lastKey) {
        m_frames = m_lastFrames;
        return;
    }
    if (std::optional<media::AnalysisFrames> cached = m_cache.find(file, m_level)) {
        m_frames = std::move(*cached);
        engine::log("desktop host: analysis of %s from the cache (%d frames)", file.c_str(),
                    m_frames.count());
        m_lastKey = key;
        m_lastFrames = m_frames;
        return;
    }
    ++m_analysesRun;
    media::FileAnalysis analysis =
        media::SongAnalyzer::analyzeFile(file, media::AnalysisOptions::forLevel(m_level));
    if (!analysis.ok() || analysis.frames.count() == 0) {
        m_analysisError = analysis.ok() ? "no frames" : analysis.error;
        if (m_analysisError.compare(0, file.size() + 2, file + ": ") == 0) {
            m_analysisError.erase(0, file.size() + 2); // the decoder names the file too
        }
        if (m_logsAnalysisErrors) {
            engine::logError("desktop host: cannot analyse %s: %s", file.c_str(),
                             m_analysisError.c_str());
        }
        return;
    }
    m_frames = std::move(analysis.frames);
    engine::log("desktop host: analysed %s (%d frames, decode %.0f ms, analysis %.0f ms)",
                file.c_str(), m_frames.count(), analysis.decodeMs, analysis.analysisMs);
    m_cache.store(file, m_frames, m_level);
    m_lastKey = key;
    m_lastFrames = m_frames;
}

void DesktopHost::resetMusicData() {
    if (m_scanThread.joinable()) {
        m_scanThread.join();
    }
    std::optional<std::vector<MusicLibrary::Track>> scanned;
    {
        const std::lock_guard<std::mutex> lock(m_scanMutex);
        scanned.swap(m_scanResult);
    }
    if (!scanned) {
        m_scanCount = 0;
        scanned = std::move(m_index.scan(m_config.musicDir, &m_scanCount).tracks);
    }
    publish(std::move(*scanned));
}

void DesktopHost::publish(std::vector<MusicLibrary::Track> tracks) {
    const std::lock_guard<std::mutex> lock(m_tracksMutex);
    m_tracks = std::move(tracks);
}

void DesktopHost::beginMusicScan() {
    if (m_scanning) {
        return;
    }
    if (m_scanThread.joinable()) {
        m_scanThread.join(); // a finished scan whose result was not taken: this one replaces it
    }
    {
        const std::lock_guard<std::mutex> lock(m_scanMutex);
        m_scanResult.reset();
    }
    m_scanCount = 0;
    m_stopScan = false;
    m_scanning = true;
    if (!m_scanInLifetime) {
        // The engine's end stops the scan too, so nothing runs on once the engine is down.
        char name[48];
        std::snprintf(name, sizeof name, "desktop host music scan %p", static_cast<void*>(this));
        m_scanLifetimeName = name;
        engine::Lifetime::add(m_scanLifetimeName, [this] {
            m_scanInLifetime = false;
            stopMusicScan();
        });
        m_scanInLifetime = true;
    }
    try {
        m_scanThread = std::thread([this] {
            LibraryIndex::Scan scan = m_index.scan(m_config.musicDir, &m_scanCount, &m_stopScan);
            if (!scan.stopped) {
                const std::lock_guard<std::mutex> lock(m_scanMutex);
                m_scanResult = std::move(scan.tracks);
            }
            m_scanning = false;
        });
    } catch (const std::system_error& e) {
        // No thread to be had: the next resetMusicData scans on the engine thread.
        engine::logError("desktop host: cannot start the music scan: %s", e.what());
        m_scanning = false;
    }
    if (m_config.scanWaits && m_scanThread.joinable()) {
        // A scripted or headless run: the scan ends before the game's next look, so the list
        // fills on the same frame every run.
        m_scanThread.join();
    }
}

void DesktopHost::stopMusicScan() {
    if (m_scanInLifetime) {
        engine::Lifetime::remove(m_scanLifetimeName);
        m_scanInLifetime = false;
    }
    if (m_scanThread.joinable()) {
        m_stopScan = true;
        m_scanThread.join();
    }
    const std::lock_guard<std::mutex> lock(m_scanMutex);
    m_scanResult.reset();
}

std::vector<std::string> DesktopHost::musicNames() const {
    const std::lock_guard<std::mutex> lock(m_tracksMutex);
    std::vector<std::string> out;
    for (const MusicLibrary::Track& t : m_tracks) {
        out.push_back(t.title);
    }
    return out;
}

std::vector<std::string> DesktopHost::musicArtists() const {
    const std::lock_guard<std::mutex> lock(m_tracksMutex);
    std::vector<std::string> out;
    for (const MusicLibrary::Track& t : m_tracks) {
        out.push_back(t.artist);
    }
    return out;
}

std::vector<int32_t> DesktopHost::musicSeconds() const {
    const std::lock_guard<std::mutex> lock(m_tracksMutex);
    std::vector<int32_t> out;
    for (const MusicLibrary::Track& t : m_tracks) {
        out.push_back(t.seconds);
    }
    return out;
}

std::vector<std::string> DesktopHost::musicURLs() const {
    const std::lock_guard<std::mutex> lock(m_tracksMutex);
    std::vector<std::string> out;
    for (const MusicLibrary::Track& t : m_tracks) {
        out.push_back(t.path);
    }
    return out;
}

void DesktopHost::initPlayerWithURL(const std::string& url) {
    m_songs.open(resolveSongPath(url), url);
}

void DesktopHost::playMusic() {
    m_songs.play();
}

void DesktopHost::pauseMusic() {
    m_songs.pause();
}

void DesktopHost::stopMusic() {
    m_songs.stop();
}

bool DesktopHost::isMusicPlayEnd() const {
    return m_songs.ended();
}

double DesktopHost::musicTimes() const {
    return m_songs.duration();
}

double DesktopHost::musicCurTimes() const {
    return m_songs.position();
}

void DesktopHost::setMusicRate(int percent) {
    m_songs.setRate(percent);
}

int DesktopHost::musicRate() const {
    return m_songs.rate();
}

void DesktopHost::seekMusic(int ms) {
    m_songs.seek(ms);
}

void DesktopHost::waitForPreview() {
    m_songs.waitForPreview();
}

void DesktopHost::playPreview(const std::string& url) {
    m_songs.playPreview(resolveSongPath(url), url);
}

void DesktopHost::stopPreview() {
    m_songs.stopPreview();
}

void DesktopHost::keyBackClick() {
    const bool quit = m_config.confirmQuit ? m_config.confirmQuit() : true;
    if (quit && m_config.quit) {
        m_config.quit();
    }
}

void DesktopHost::showLeaderboards() {
    const std::string table = m_history.totalsTable();
    if (m_config.showLeaderboards) {
        m_config.showLeaderboards(table);
    } else {
        std::fputs(table.c_str(), stdout);
        std::fflush(stdout);
    }
}

void DesktopHost::updateLeaderboards(int total) {
    m_leaderboardFailed = !m_history.recordTotal(total);
    if (!m_leaderboardFailed) {
        engine::log("desktop host: total %d recorded in %s", total, m_history.file().c_str());
    }
}

std::vector<int32_t> DesktopHost::sortTitles(const std::vector<std::string>& titles) {
    if (!m_collatorMade) {
        m_collatorMade = true;
        m_collator = m_config.collationLocale ? TitleCollator::create(*m_config.collationLocale)
                                              : TitleCollator::createForUser();
        if (m_collator) {
            engine::log("desktop host: titles sort in the collation of \"%s\"",
                        m_collator->locale().empty() ? "root" : m_collator->locale().c_str());
        }
    }
    if (m_collator) {
        return m_collator->order(titles);
    }
    std::vector<int32_t> asTheyStand(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        asTheyStand[i] = static_cast<int32_t>(i);
    }
    return asTheyStand;
}

void DesktopHost::registerMethods(engine::NativeHostRegistry& registry) {
    unregisterMethods();
    m_registry = &registry;
    const std::string cls = kLumoHostActivityClassPath;
    auto add = [&](const char* name, const char* signature, engine::NativeHostFunction fn) {
        registry.add(cls, name, signature, std::move(fn));
    };
    auto none = [](auto fn) {
        return [fn](Args) -> std::optional<HostValue> {
            fn();
            return HostValue();
        };
    };
    add("processMusicFile", "(Ljava/lang/String;)V", [this](Args a) -> std::optional<HostValue> {
        processMusicFile(a[0].isNull() ? std::string() : *a[0].string());
        return HostValue();
    });
    add("setAnalysisLevel", "(I)V", [this](Args a) -> std::optional<HostValue> {
        setAnalysisLevel(a[0].toInt());
        return HostValue();
    });
    add("getPixHeight", "()[I",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofIntArray(pixHeight()); });
    add("getPixHeightMillTimes", "()[I", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofIntArray(pixHeightMillTimes());
    });
    add("getPixNumFrames", "()I",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofInt(pixNumFrames()); });
    add("resetMusicData", "()V", none([this] { resetMusicData(); }));
    add("beginMusicScan", "()V", none([this] { beginMusicScan(); }));
    add("isMusicScanning", "()Z", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofBoolean(isMusicScanning());
    });
    add("getMusicScanCount", "()I",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofInt(musicScanCount()); });
    add("getMusicName", "()[Ljava/lang/String;", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofStringArray(musicNames());
    });
    add("getMusicURL", "()[Ljava/lang/String;",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofStringArray(musicURLs()); });
    add("getMusicArtist", "()[Ljava/lang/String;", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofStringArray(musicArtists());
    });
    add("getMusicLength", "()[I",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofIntArray(musicSeconds()); });
    add("sortTitles", "([Ljava/lang/String;)[I", [this](Args a) -> std::optional<HostValue> {
        const std::vector<std::string>* titles = a[0].stringArray();
        return HostValue::ofIntArray(titles != nullptr ? sortTitles(*titles)
                                                       : std::vector<int32_t>());
    });
    add("initPlayerWithURL", "(Ljava/lang/String;)V", [this](Args a) -> std::optional<HostValue> {
        initPlayerWithURL(a[0].isNull() ? std::string() : *a[0].string());
        return HostValue();
    });
    add("playMusic", "()V", none([this] { playMusic(); }));
    add("pauseMusic", "()V", none([this] { pauseMusic(); }));
    add("stopMusic", "()V", none([this] { stopMusic(); }));
    add("isMusicPlayEnd", "()Z", [this](Args) -> std::optional<HostValue> {
        return HostValue::ofBoolean(isMusicPlayEnd());
    });
    add("getMusicTimes", "()D",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofDouble(musicTimes()); });
    add("getMusicCurTimes", "()D",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofDouble(musicCurTimes()); });
    add("setMusicRate", "(I)V", [this](Args a) -> std::optional<HostValue> {
        setMusicRate(a[0].toInt());
        return HostValue();
    });
    add("getMusicRate", "()I",
        [this](Args) -> std::optional<HostValue> { return HostValue::ofInt(musicRate()); });
    add("seekMusic", "(I)V", [this](Args a) -> std::optional<HostValue> {
        seekMusic(a[0].toInt());
        return HostValue();
    });
    add("playPreview", "(Ljava/lang/String;)V", [this](Args a) -> std::optional<HostValue> {
        playPreview(a[0].isNull() ? std::string() : *a[0].string());
        return HostValue();
    });
    add("stopPreview", "()V", none([this] { stopPreview(); }));
    add("KeyBackClick", "()V", none([this] { keyBackClick(); }));
    add("ShowLeaderboards", "()V", none([this] { showLeaderboards(); }));
    add("UpdateLeaderboards", "(I)V", [this](Args a) -> std::optional<HostValue> {
        updateLeaderboards(a[0].toInt());
        return HostValue();
    });
}

void DesktopHost::unregisterMethods() {
    if (m_registry == nullptr) {
        return;
    }
    for (const Lumo_HostMethodInfo& m : kLumoHostActivityMethods) {
        m_registry->remove(kLumoHostActivityClassPath, m.name, m.signature);
    }
    for (const Lumo_HostMethodInfo& m : kLumoHostActivityPlaybackMethods) {
        m_registry->remove(kLumoHostActivityClassPath, m.name, m.signature);
    }
    m_registry = nullptr;
}

} // namespace desktop
