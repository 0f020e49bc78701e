// The score history: every finished play and every total sent to the leaderboards, in a local
// SQLite database in the data folder.
#pragma once

#include "platform/history/Leaderboard.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace history {

// `<dataDir>/history.sqlite3`, opened on first use. The file carries its program (PRAGMA
// application_id "FBSH") and its schema's version (PRAGMA user_version); an older schema is
// migrated when opened, in one transaction (a file of this game from before the application id
// is known by its schema and given the id); every write is one transaction; every value goes in
// as a bound parameter. A file that is not a database, fails its check, is another program's or
// has a schema this game never made is kept aside ("<file>.corrupt-<UTC time>", never
// overwriting), said once, and a new history started; a history written by a newer game is left
// untouched and this run keeps none. When a new history starts,
// the totals of an existing `leaderboard.json` are imported into it once. A failure is logged
// and the call answers false or empty; nothing throws. Main thread only; two games may share
// the file (SQLite's locking, a 2 s busy wait).
class ScoreHistory {
public:
    static constexpr const char* kFileName = "history.sqlite3";
    // 1: plays, totals, meta. 2: plays gain difficulty and replay, and an index by song.
    // 3: plays gain no_fail. 4: plays gain their key judgements and hold ticks apart, and the
    // grades of older plays are given again from their accuracy. 5: plays gain rate;
    // song_offsets (each song's own audio offset).
    static constexpr int kSchemaVersion = 5;

    // A song as the history tells songs apart: a built-in song by its index; any other by its
    // path with the file's size and modification time (a changed file is another song).
    struct Song {
        int builtinIndex = -1;
        std::string path;
        std::optional<std::int64_t> size;
        std::optional<std::int64_t> mtime; // seconds since the epoch
    };
    // A play's key judgements (taps and hold heads) and the ticks of its held holds and its
    // holds let go too early, counted apart: the play's perfect .. miss are their sums.
    struct KeyCounts {
        int perfect = 0;
        int nice = 0;
        int great = 0;
        int miss = 0;
        int holdTicks = 0;
        int holdBreaks = 0;
    };
    struct Play {
        Song song;
        std::string title;
        std::optional<std::string> difficulty; // "easy", "normal", "hard"; none in older rows
        int score = 0;
        int chartSize = 0;
        int perfect = 0;
        int nice = 0;
        int great = 0;
        int miss = 0;
        int storms = 0;
        int longestStreak = 0;
        double accuracy = 0.0;
        int grade = -1; // -1: none (a lost play)
        bool won = false;
        bool noFail = false; // lost after the life ran out with no fail on
        std::string date;    // local time "YYYY-MM-DD HH:MM:SS"; now when empty
        std::string replay;  // the replay file; "" when none
        // Apart; none in plays stored before they were kept (schema 4).
        std::optional<KeyCounts> keys;
        double rate = 1.0; // the playback rate; 1 in rows written before rates
    };
    // What the song list sorts by: a song with plays, its best grade (won plays at difficulty
    // `difficulty`, -1 none) and when it was last played (local time, any difficulty).
    struct SongStat {
        Song song;
        int bestGrade = -1;
        std::string lastPlayed;
    };
    using Total = Leaderboard::Entry;
    struct PlayedSong {
        Song song;
        std::string title;
    };

    // `now` gives the local time for the dates (the wall clock when null).
    explicit ScoreHistory(std::string dataDir, std::function<std::time_t()> now = {});
    ~ScoreHistory();
    ScoreHistory(const ScoreHistory&) = delete;
    ScoreHistory& operator=(const ScoreHistory&) = delete;

    std::string file() const { return m_dataDir + "/" + kFileName; }
    // A built-in song by index, any other by `path` with what the file system says of it now.
    static Song songOf(int builtinIndex, const std::string& path);

    // The play's row id, 0 when it could not be written.
    std::int64_t recordPlay(const Play& play);
    // Names the replay file of a recorded play (written once the play's results show).
    bool setReplay(std::int64_t playId, const std::string& file);
    bool recordTotal(std::int64_t total, const std::string& date = {});

    // The best `count` plays of `song` ("" for every difficulty, else only those of `difficulty`,
    // a play without one counting as "normal"): won before lost, lost without no fail before
    // lost with it, then higher score, then earlier.
    // With `rate`, only the plays at that rate (plays rank apart by rate).
    std::vector<Play> bestPlays(const Song& song, std::size_t count,
                                const std::string& difficulty = {},
                                std::optional<double> rate = std::nullopt);
    // Every play, oldest first.
    std::vector<Play> allPlays();
    // The best grade of the song's won plays; -1 when none.
    int bestGrade(const Song& song, const std::string& difficulty = {});
    // Songs with plays, the most recently played first, each under its latest title.
    std::vector<PlayedSong> playedSongs();
    std::vector<SongStat> songStats(const std::string& difficulty);
    // The song's own audio offset (on top of the global one), ms; none when it has none.
    std::optional<double> songOffset(const Song& song);
    // Stores it (0 removes it); false when it could not be written.
    bool setSongOffset(const Song& song, double ms);
    // The best `count` totals, highest first (earlier first on a tie).
    std::vector<Total> bestTotals(std::size_t count);
    // The best ten totals as a text table ("No scores yet." when none).
    std::string totalsTable();

    // Opens the file now (migrating, keeping a damaged one aside); false when there is no
    // usable history this run.
    bool open();
    // The file's schema version (0 when it is not open).
    int schemaVersion();
    // Closes the file; the next call opens it again.
    void close();
    // True once a play, replay or total could not be written in this object's life: that one is
    // lost (the writes that follow do not bring it back).
    bool writeFailed() const { return m_writeFailed; }

private:
    enum class Prepared { Ready, Unusable, Foreign };
    sqlite3* db();
    // Opens and checks the file: false when it cannot be used (`damaged`: it is to be kept
    // aside); `checkFailed` when it opened but SQLite's check found faults.
    bool openFile(bool& damaged, bool& checkFailed);
    // Brings an open file up to the current schema, rebuilding its indexes when its check
    // failed; Foreign (with `why`) for a file that is no history of this game or is damaged
    // beyond its indexes.
    Prepared prepare(std::string& why, bool checkFailed);
    // Keeps the file aside and says so; false when it cannot be moved.
    bool startAnew(const std::string& why);
    std::int64_t insertPlay(const Play& play);
    bool insertTotal(std::int64_t total, const std::string& date);
    void importLeaderboard();
    std::string now() const;

    std::string m_dataDir;
    std::function<std::time_t()> m_now;
    sqlite3* m_db = nullptr;
    // Set when the file cannot be used this run (logged once).
    bool m_unusable = false;
    bool m_writeFailed = false;
};

} // namespace history
