// The game's score history (PlayHistory) kept in a ScoreHistory: what both platforms install.
#pragma once

#include "Classes/Game/record/PlayHistory.h"
#include "platform/history/ScoreHistory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace history {

// A built-in song is told apart by its index, any other song by the file its path names now
// (its size and modification time: a changed file is another song, whose old plays are not
// shown for it). Replays are a platform's own (the default PlayHistory keeps none). Ownership:
// the store is not owned and must outlive this object. Engine thread only.
class StoredPlayHistory : public PlayHistory {
public:
    // The title of a device song the game did not name: the song list's, else the file's own.
    // Null: the file's name without its folder and extension.
    using TitleOf = std::function<std::string(const std::string& path)>;

    StoredPlayHistory(ScoreHistory& store, TitleOf titleOf);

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

    // The store's song of `song`: a device path as given when it names a file, else the
    // package's file of that name, with what the file system says of it now.
    static ScoreHistory::Song storeSong(const SongId& song);

protected:
    ScoreHistory& store() { return m_store; }
    // The row of the play recorded last (0: none, or it could not be written).
    std::int64_t lastPlayRow() const { return m_lastPlay; }
    void forgetLastPlay() { m_lastPlay = 0; }

private:
    std::vector<RankedPlay> ranked(const SongId& song, std::size_t count, int level,
                                   std::optional<double> rate);

    ScoreHistory& m_store;
    TitleOf m_titleOf;
    std::int64_t m_lastPlay = 0;
};

} // namespace history
