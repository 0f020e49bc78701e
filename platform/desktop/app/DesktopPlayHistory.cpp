// The desktop's score history for the game.
#include "platform/desktop/app/DesktopPlayHistory.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "engine/base/AtomicFile.h"
#include "platform/desktop/app/Replay.h"
#include "platform/desktop/host/DesktopHost.h"
#include "platform/desktop/host/MusicLibrary.h"
#include "platform/history/ScoreHistory.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace desktop {

using history::ScoreHistory;

namespace {

// A built-in song by its index; any other by the file its path names now (size and time).
ScoreHistory::Song storeSong(const SongId& song) {
    if (song.isBuiltin()) {
        return ScoreHistory::songOf(song.builtinIndex, song.path);
    }
    const std::string file = DesktopHost::resolveSongPath(song.path);
    ScoreHistory::Song stored = ScoreHistory::songOf(-1, file.empty() ? song.path : file);
    stored.path = song.path;
    return stored;
}

} // namespace

void DesktopPlayHistory::recordPlay(const PlaySummary& play) {
    ScoreHistory::Play row;
    row.song = storeSong(play.song);
    row.title = play.title;
    if (row.title.empty()) {
        // A device song: the title the song list showed, else the file's own.
        const std::vector<std::string> urls = m_host.musicURLs();
        const std::vector<std::string> names = m_host.musicNames();
        for (std::size_t i = 0; i < urls.size() && i < names.size(); ++i) {
            if (urls[i] == play.song.path) {
                row.title = names[i];
            }
        }
        if (row.title.empty()) {
            row.title = MusicLibrary::titleOf(play.song.path);
        }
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
    row.keys =
        ScoreHistory::KeyCounts{play.keyCounts.perfect, play.keyCounts.nice, play.keyCounts.great,
                                play.keyCounts.miss,    play.holdTicks,      play.holdBreaks};
    row.rate = play.rate;
    m_lastPlay = m_host.history().recordPlay(row);
}

void DesktopPlayHistory::attachReplay(const std::string& file) {
    if (m_lastPlay > 0) {
        m_host.history().setReplay(m_lastPlay, file);
        m_lastPlay = 0;
    }
}

std::vector<PlayedSong> DesktopPlayHistory::playedSongs() {
    std::vector<PlayedSong> out;
    for (const ScoreHistory::PlayedSong& played : m_host.history().playedSongs()) {
        SongId id{played.song.builtinIndex, played.song.path};
        // A file changed since its plays is another song: its old plays are not shown for it.
        const ScoreHistory::Song now = storeSong(id);
        if (id.isBuiltin() || (now.size == played.song.size && now.mtime == played.song.mtime)) {
            out.push_back({id, played.title});
        }
    }
    return out;
}

std::vector<RankedPlay> DesktopPlayHistory::bestPlays(const SongId& song, std::size_t count,
                                                      int level) {
    return ranked(song, count, level, std::nullopt);
}

std::vector<RankedPlay> DesktopPlayHistory::bestPlaysAt(const SongId& song, std::size_t count,
                                                        int level, double rate) {
    return ranked(song, count, level, rate);
}

std::vector<RankedPlay> DesktopPlayHistory::ranked(const SongId& song, std::size_t count, int level,
                                                   std::optional<double> rate) {
    std::vector<RankedPlay> out;
    const std::string difficulty = level == kAllLevels ? std::string() : songLevelName(level);
    for (const ScoreHistory::Play& p :
         m_host.history().bestPlays(storeSong(song), count, difficulty, rate)) {
        int played = kLevelNormal; // a play stored before there were difficulties
        for (int l = kLevelEasy; l <= kLevelHard; ++l) {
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

std::vector<SongStats> DesktopPlayHistory::songStats(int level) {
    std::vector<SongStats> out;
    for (const ScoreHistory::SongStat& stat : m_host.history().songStats(songLevelName(level))) {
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

double DesktopPlayHistory::songOffsetMs(const SongId& song) {
    return m_host.history().songOffset(storeSong(song)).value_or(0.0);
}

bool DesktopPlayHistory::setSongOffsetMs(const SongId& song, double ms) {
    return m_host.history().setSongOffset(storeSong(song), ms);
}

int DesktopPlayHistory::bestGrade(const SongId& song, int level) {
    return m_host.history().bestGrade(storeSong(song), songLevelName(level));
}

PlayHistory::ReplayState DesktopPlayHistory::replayState(const std::string& file) {
    if (file.empty()) {
        return ReplayState::None;
    }
    std::string text;
    if (engine::readWholeFile(file, text) != 0) {
        return ReplayState::Unreadable;
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("format") ||
        !j["format"].is_number_integer()) {
        return ReplayState::Unreadable;
    }
    const auto format = j["format"].get<std::int64_t>();
    return format < Replay::kFormat    ? ReplayState::OlderFormat
           : format == Replay::kFormat ? ReplayState::Watchable
                                       : ReplayState::Unreadable;
}

bool DesktopPlayHistory::loadReplay(const std::string& file, PlaySetup& watch, std::string& why) {
    std::optional<Replay> replay = Replay::load(file, why);
    if (!replay) {
        return false;
    }
    if (!replay->chart || !replay->lanes) {
        why = "the replay holds no chart to draw";
        return false;
    }
    if (!replay->isBuiltin()) {
        // The same file as when the play was recorded.
        struct stat st {};
        if (::stat(replay->path.c_str(), &st) != 0) {
            why = "its song " + replay->path + " is gone";
            return false;
        }
        if ((replay->size && *replay->size != std::int64_t(st.st_size)) ||
            (replay->mtime && *replay->mtime != std::int64_t(st.st_mtime))) {
            why = "its song " + replay->path + " has changed since";
            return false;
        }
    }
    watch = replay->setup();
    watch.mode = PlaySetup::Mode::Watch;
    watch.watchInputs = replay->inputs;
    watch.watchSongEndMs = replay->songEndMs.value_or(0.0);
    return true;
}

std::vector<RankedTotal> DesktopPlayHistory::bestTotals(std::size_t count) {
    std::vector<RankedTotal> out;
    for (const ScoreHistory::Total& t : m_host.history().bestTotals(count)) {
        out.push_back({t.total, t.date});
    }
    return out;
}

} // namespace desktop
