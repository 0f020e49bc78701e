// The game's score history over the SQLite store.
#include "platform/history/StoredPlayHistory.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "engine/files/FileUtils.h"

#include <filesystem>
#include <system_error>

namespace history {

// Translates between the game's song ids and numeric levels and the store's rows, which hold file
// identities and difficulty names. Calls about a particular song first go through storeSong, so
// plays, grades and offsets are looked up under the same key they were written with. The song
// lists run the other way: each stored path becomes a SongId again and is dropped if its file no
// longer matches.
StoredPlayHistory::StoredPlayHistory(ScoreHistory& store, TitleOf titleOf)
    : m_store(store), m_titleOf(std::move(titleOf)) {}

ScoreHistory::Song StoredPlayHistory::storeSong(const SongId& song) {
    if (song.isBuiltin()) {
        return ScoreHistory::songOf(song.builtinIndex, song.path);
    }
    std::error_code ec;
    std::string file = song.path;
    // The error_code overload keeps a bad path from throwing; a path that is no regular file as it
    // stands is looked up through FileUtils.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        file = song.path.empty() ? std::string()
                                 : engine::FileUtils::getInstance()->fullPathForFilename(song.path);
    }
    ScoreHistory::Song stored = ScoreHistory::songOf(-1, file.empty() ? song.path : file);
    // The resolved file only supplies size and time. The key keeps the game's own path, because
    // playedSongs and songStats build a SongId from it and pass that through storeSong again.
    stored.path = song.path;
    return stored;
}

void StoredPlayHistory::recordPlay(const PlaySummary& play) {
    ScoreHistory::Play row;
    row.song = storeSong(play.song);
    row.title = play.title;
    if (row.title.empty() && m_titleOf) {
        row.title = m_titleOf(play.song.path);
    }
    // Last resort when neither the play nor m_titleOf gives a title: "songs/abc.mid" becomes
    // "abc".
    if (row.title.empty()) {
        row.title = std::filesystem::path(play.song.path).stem().string();
    }
    row.score = play.score;
    row.chartSize = play.chartSize;
    row.perfect = play.perfect;
    row.nice = play.nice;
    row.great = play.great;
    row.miss = play.miss;
    row.storms = play.storms;
    row.longestStreak = play.longestStreak;
    row.accuracy = play.accuracy;
    row.grade = play.grade;
    row.won = play.won;
    row.difficulty = songLevelName(play.level);
    row.noFail = play.noFail;
    // Filled by position, so the order must follow KeyCounts' declaration; every field is an int,
    // and a swap would still compile.
    row.keys =
        ScoreHistory::KeyCounts{play.keyCounts.perfect, play.keyCounts.nice, play.keyCounts.great,
                                play.keyCounts.miss,    play.holdTicks,      play.holdBreaks};
    row.rate = play.rate;
    // Holds 0 when the row could not be written.
    m_lastPlay = m_store.recordPlay(row);
}

std::vector<PlayedSong> StoredPlayHistory::playedSongs() {
    std::vector<PlayedSong> out;
    for (const ScoreHistory::PlayedSong& played : m_store.playedSongs()) {
        SongId id{played.song.builtinIndex, played.song.path};
        // A file changed since its plays is another song: its old plays are not shown for it.
        const ScoreHistory::Song now = storeSong(id);
        // Built-in songs are told apart by index alone, so they skip the file check. For others
        // the optionals are compared whole: a missing value equals another missing one but never a
        // real size or time.
        if (id.isBuiltin() || (now.size == played.song.size && now.mtime == played.song.mtime)) {
            out.push_back({id, played.title});
        }
    }
    return out;
}

std::vector<RankedPlay> StoredPlayHistory::bestPlays(const SongId& song, std::size_t count,
                                                     int level) {
    return ranked(song, count, level, std::nullopt);
}

std::vector<RankedPlay> StoredPlayHistory::bestPlaysAt(const SongId& song, std::size_t count,
                                                       int level, double rate) {
    return ranked(song, count, level, rate);
}

// Shared by bestPlays and bestPlaysAt, which differ only in whether a rate narrows the query. The
// store's ranking order is kept.
std::vector<RankedPlay> StoredPlayHistory::ranked(const SongId& song, std::size_t count, int level,
                                                  std::optional<double> rate) {
    std::vector<RankedPlay> out;
    // An empty name makes the store search every difficulty.
    const std::string difficulty = level == kAllLevels ? std::string() : songLevelName(level);
    for (const ScoreHistory::Play& p :
         m_store.bestPlays(storeSong(song), count, difficulty, rate)) {
        int played = kLevelNormal; // a play stored before there were difficulties
        for (int l = kLevelEasy; l <= kLevelHard; ++l) {
            // An empty optional equals no name, so such a play stays at kLevelNormal, matching how
            // the store filters it. A row saying "hard" changes the value only when the loop
            // reaches that level's name.
            played = p.difficulty == std::string(songLevelName(l)) ? l : played;
        }
        RankedPlay ranked;
        ranked.score = p.score;
        ranked.grade = p.grade;
        ranked.accuracy = p.accuracy;
        ranked.longestStreak = p.longestStreak;
        ranked.won = p.won;
        ranked.date = p.date;
        ranked.noFail = p.noFail;
        ranked.level = played;
        // Older rows lack these counts; for them the fields keep RankedPlay's defaults, and
        // keyCountsKnown lets the reader tell unknown from zero.
        if (p.keys) {
            ranked.keyCountsKnown = true;
            ranked.keyCounts = {p.keys->perfect, p.keys->nice, p.keys->great, p.keys->miss};
            ranked.holdTicks = p.keys->holdTicks;
            ranked.holdBreaks = p.keys->holdBreaks;
        }
        ranked.rate = p.rate;
        ranked.replay = p.replay;
        out.push_back(ranked);
    }
    return out;
}

// A song played only at other difficulties can still appear, with grade -1, since the last-played
// time covers them all.
std::vector<SongStats> StoredPlayHistory::songStats(int level) {
    std::vector<SongStats> out;
    for (const ScoreHistory::SongStat& stat : m_store.songStats(songLevelName(level))) {
        SongId id{stat.song.builtinIndex, stat.song.path};
        if (!id.isBuiltin()) {
            // A file changed since its plays is another song.
            const ScoreHistory::Song now = storeSong(id);
            if (now.size != stat.song.size || now.mtime != stat.song.mtime) {
                continue;
            }
        }
        out.push_back({id, stat.bestGrade, stat.lastPlayed});
    }
    return out;
}

double StoredPlayHistory::songOffsetMs(const SongId& song) {
    // No stored offset and a failed read both come out as 0, meaning no shift beyond the global
    // offset.
    return m_store.songOffset(storeSong(song)).value_or(0.0);
}

bool StoredPlayHistory::setSongOffsetMs(const SongId& song, double ms) {
    // Passing 0 removes the stored offset. The key includes the file's size and time, so an edited
    // file starts without one.
    return m_store.setSongOffset(storeSong(song), ms);
}

int StoredPlayHistory::bestGrade(const SongId& song, int level) {
    return m_store.bestGrade(storeSong(song), songLevelName(level));
}

std::vector<RankedTotal> StoredPlayHistory::bestTotals(std::size_t count) {
    std::vector<RankedTotal> out;
    for (const ScoreHistory::Total& t : m_store.bestTotals(count)) {
        out.push_back({t.total, t.date});
    }
    return out;
}

} // namespace history
