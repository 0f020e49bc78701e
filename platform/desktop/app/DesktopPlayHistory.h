// The game's score history on the desktop: the plays the game reports, kept in the desktop
// host's SQLite history.
#pragma once

#include "Classes/Game/record/PlayHistory.h"

#include <cstdint>
#include <optional>
#include <string>

namespace desktop {

class DesktopHost;

// Installed by DesktopGame while its host lives; the host is not owned and must outlive it.
// Main thread only.
class DesktopPlayHistory : public PlayHistory {
public:
    explicit DesktopPlayHistory(DesktopHost& host) : m_host(host) {}

    void recordPlay(const PlaySummary& play) override;
    std::vector<PlayedSong> playedSongs() override;
    std::vector<RankedPlay> bestPlays(const SongId& song, std::size_t count, int level) override;
    int bestGrade(const SongId& song, int level) override;
    std::vector<RankedTotal> bestTotals(std::size_t count) override;
    std::vector<RankedPlay> bestPlaysAt(const SongId& song, std::size_t count, int level,
                                        double rate) override;
    std::vector<SongStats> songStats(int level) override;
    double songOffsetMs(const SongId& song) override;
    bool setSongOffsetMs(const SongId& song, double ms) override;
    ReplayState replayState(const std::string& file) override;
    bool loadReplay(const std::string& file, PlaySetup& watch, std::string& why) override;

    // The replay file of the play recorded last (saved once its results show).
    void attachReplay(const std::string& file);

private:
    std::vector<RankedPlay> ranked(const SongId& song, std::size_t count, int level,
                                   std::optional<double> rate);

    DesktopHost& m_host;
    std::int64_t m_lastPlay = 0; // row of the play recorded last, until its replay is named
};

} // namespace desktop
