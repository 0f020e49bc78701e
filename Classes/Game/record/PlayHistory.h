// The score history as the game sees it: what a finished play reports, the best plays of a song,
// the best grade shown on a song's row and the totals board, behind an interface the platform
// installs (the desktop keeps it in a local database; without one the game keeps no history).
#pragma once

#include "Classes/Game/play/PlaySetup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlayDetail;

// A song as the history tells songs apart: a built-in song by its table index, any other by its
// path (the store may add what it knows of the file, such as its size and modification time).
struct SongId {
    int builtinIndex = -1; // 0..14 for a built-in song, -1 otherwise
    std::string path;      // songURL of the play

    bool isBuiltin() const { return builtinIndex >= 0; }
    bool operator==(const SongId& other) const {
        return builtinIndex == other.builtinIndex && (isBuiltin() || path == other.path);
    }
};

// One finished play (won, or lost when the life bar ran out; an abandoned play is none).
struct PlaySummary {
    SongId song;
    std::string title; // "" when the game does not know it (a device song): the store names it
    int score = 0;
    int chartSize = 0;
    int perfect = 0;
    int nice = 0;
    int great = 0;
    int miss = 0;
    int storms = 0;
    int longestStreak = 0;
    double accuracy = 0.0; // percent, PlayRules::accuracy
    int grade = -1;        // rank 0 (D) .. 6 (S S S) of a won play; -1 for a lost one
    bool won = false;
    int level = 1;       // the chart's difficulty: kLevelEasy 0, kLevelNormal 1, kLevelHard 2
    bool noFail = false; // the life ran out and the play went on to the end (a lost play)
    // The judgements counted apart: keys (taps and hold heads; a key that fell through is a
    // miss), the perfects of held holds and the holds let go too early. The counts above are
    // their sums, as the player record keeps them.
    struct KeyCounts {
        int perfect = 0;
        int nice = 0;
        int great = 0;
        int miss = 0;
    };
    KeyCounts keyCounts;
    int holdTicks = 0;
    int holdBreaks = 0;
    int neverShown = 0;     // keys the song ended before showing (missed)
    std::uint64_t hash = 0; // the play's hash (PlayRules::hash)
    double rate = 1.0;      // the playback rate (0.5..2.0); plays rank apart by rate
    // The whole play (chart, lanes, inputs): what a replay is made of. Null when not kept.
    std::shared_ptr<const PlayDetail> detail;
};

// A stored play as the boards show it.
struct RankedPlay {
    int score = 0;
    int grade = -1;
    double accuracy = 0.0;
    int longestStreak = 0;
    bool won = false;
    std::string date; // local time, "YYYY-MM-DD HH:MM"
    bool noFail = false;
    int level = 1; // the chart's difficulty (kLevelEasy 0 .. kLevelHard 2); Normal for a play
                   // stored before there were difficulties
    // The key judgements and the ticks of held holds, apart; not known for a play stored before
    // they were kept.
    bool keyCountsKnown = false;
    PlaySummary::KeyCounts keyCounts;
    int holdTicks = 0;
    int holdBreaks = 0;
    double rate = 1.0;  // the playback rate
    std::string replay; // the play's replay file; "" when it has none
};

// What the song list sorts by, for a song with plays.
struct SongStats {
    SongId song;
    int bestGrade = -1;     // of its won plays at the difficulty asked for; -1 none
    std::string lastPlayed; // local time "YYYY-MM-DD HH:MM:SS" of its latest play
};

// One total of the player's totals board ("UpdateLeaderboards").
struct RankedTotal {
    std::int64_t total = 0;
    std::string date;
};

// A song with plays in the history.
struct PlayedSong {
    SongId song;
    std::string title;
};

// Implemented by the platform; not owned by the game (the installer keeps it alive while it is
// installed). Every call is on the engine's thread and never throws: a store that fails logs and
// answers empty.
class PlayHistory {
public:
    virtual ~PlayHistory() = default;

    virtual void recordPlay(const PlaySummary& play) = 0;
    // The songs with plays, the most recently played first.
    virtual std::vector<PlayedSong> playedSongs() = 0;
    // The best `count` plays of `song` at difficulty `level` (kLevelEasy 0, kLevelNormal 1,
    // kLevelHard 2; kAllLevels for every one): won plays before lost ones, lost ones without no
    // fail before those with it, then higher score, then the earlier play.
    static constexpr int kAllLevels = -1;
    virtual std::vector<RankedPlay> bestPlays(const SongId& song, std::size_t count, int level) = 0;
    // The best grade of the song's won plays at difficulty `level` (kLevelEasy 0, kLevelNormal 1,
    // kLevelHard 2); -1 when it has none.
    virtual int bestGrade(const SongId& song, int level) = 0;
    // The best `count` totals, highest first (earlier first on a tie).
    virtual std::vector<RankedTotal> bestTotals(std::size_t count) = 0;
    // The same best plays, only those at playback `rate` (plays rank apart by rate). A history
    // that keeps no rate has only plays at 1.
    virtual std::vector<RankedPlay> bestPlaysAt(const SongId& song, std::size_t count, int level,
                                                double rate) {
        std::vector<RankedPlay> out;
        for (RankedPlay& p : bestPlays(song, count, level)) {
            if (p.rate > rate - 0.001 && p.rate < rate + 0.001) {
                out.push_back(std::move(p));
            }
        }
        return out;
    }
    // Every song with plays, with its best grade at `level` and its latest play (none when the
    // history keeps no such thing).
    virtual std::vector<SongStats> songStats(int level) {
        (void)level;
        return {};
    }
    // A song's own audio offset, ms, added to the global one; 0 when it has none, or when the
    // history keeps none. Stored by the song's identity (a device file with its size and time).
    virtual double songOffsetMs(const SongId& song) {
        (void)song;
        return 0.0;
    }
    // False when it could not be kept.
    virtual bool setSongOffsetMs(const SongId& song, double ms) {
        (void)song;
        (void)ms;
        return false;
    }

    // What a stored play's replay file offers: none, a replay to watch, one of an older format
    // (it cannot be drawn again), or one that cannot be read.
    enum class ReplayState { None, Watchable, OlderFormat, Unreadable };
    virtual ReplayState replayState(const std::string& file) {
        return file.empty() ? ReplayState::None : ReplayState::Unreadable;
    }
    // The replay in `file` as a play to watch (PlaySetup::Mode::Watch, its chart, lanes,
    // inputs); false with `why` in plain words when it cannot be watched.
    virtual bool loadReplay(const std::string& file, PlaySetup& watch, std::string& why) {
        (void)file;
        (void)watch;
        why = "replays are not kept here";
        return false;
    }

    // The installed history (null when there is none).
    static PlayHistory* installed();
    static void install(PlayHistory* history);

    // What the last finished play reported, for its results scene; reset with the selection.
    static PlaySummary& lastPlay();
    // The song of the selection globals (built-in index in built-in mode, else the path).
    static SongId selectedSong();
    // The grade letters of a rank ("D" .. "SSS"; "-" for none).
    static const char* gradeText(int grade);
};
