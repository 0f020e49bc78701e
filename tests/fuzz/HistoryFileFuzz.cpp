// The score history on any file: every call of the history on it, then a reopen. What a call
// reports as written must be there after the reopen; a file that is put aside must be kept byte
// for byte, and one that is not must be left as it was unless it took the play.
#include "platform/history/ScoreHistory.h"
#include "tests/fuzz/FuzzSupport.h"

#include "engine/base/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using history::ScoreHistory;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "score history: %s\n", what);
    std::abort();
}

ScoreHistory::Play aPlay() {
    ScoreHistory::Play p;
    p.song = ScoreHistory::songOf(4, "res/music/Run.mp3");
    p.title = "Run";
    p.difficulty = std::string("hard");
    p.score = 91234;
    p.chartSize = 120;
    p.perfect = 100;
    p.nice = 10;
    p.great = 6;
    p.miss = 4;
    p.storms = 2;
    p.longestStreak = 77;
    p.accuracy = 93.5;
    p.grade = 5;
    p.won = true;
    p.date = "2026-12-24 10:00:00";
    return p;
}

bool samePlay(const ScoreHistory::Play& a, const ScoreHistory::Play& b) {
    return a.song.builtinIndex == b.song.builtinIndex && a.title == b.title &&
           a.difficulty == b.difficulty && a.score == b.score && a.chartSize == b.chartSize &&
           a.perfect == b.perfect && a.nice == b.nice && a.great == b.great && a.miss == b.miss &&
           a.storms == b.storms && a.longestStreak == b.longestStreak && a.accuracy == b.accuracy &&
           a.grade == b.grade && a.won == b.won && a.date == b.date;
}

bool holds(const std::vector<ScoreHistory::Play>& plays, const ScoreHistory::Play& p,
           const std::string& replay) {
    for (const ScoreHistory::Play& q : plays) {
        if (samePlay(q, p) && q.replay == replay) {
            return true;
        }
    }
    return false;
}

// The bytes of the one file kept aside, or nothing when none was.
std::optional<std::string> keptAside(const std::string& dir) {
    std::optional<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(std::string(ScoreHistory::kFileName) + ".corrupt-", 0) == 0) {
            std::string bytes;
            engine::readWholeFile(e.path().string(), bytes);
            out = bytes;
        }
    }
    return out;
}

// A file of this game from a newer version: the one history a run may not write to.
bool newerGame(const std::string& bytes) {
    auto be32 = [&bytes](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
               (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) |
               std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    return bytes.size() >= 100 && bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0 &&
           be32(68) == 0x46425348u && std::int32_t(be32(60)) > ScoreHistory::kSchemaVersion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string dir = fuzz::path("data");
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/" + ScoreHistory::kFileName;
    fuzz::writeFile(file, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const ScoreHistory::Play play = aPlay();
    std::int64_t id = 0;
    bool total = false;
    {
        ScoreHistory history(dir, [] { return std::time_t(1798106400); });
        history.open();
        (void)history.schemaVersion();
        (void)history.allPlays();
        (void)history.playedSongs();
        (void)history.bestPlays(play.song, 5);
        (void)history.bestGrade(play.song, "hard");
        (void)history.bestTotals(10);
        (void)history.totalsTable();
        id = history.recordPlay(play);
        if (id > 0 && !history.setReplay(id, "replays/run.json")) {
            fail("the replay of a play just written could not be named");
        }
        total = history.recordTotal(4321, "2026-12-24 10:01:00");
        if (id > 0 && !holds(history.bestPlays(play.song, 1000), play, "replays/run.json")) {
            fail("a play written is not among the song's plays");
        }
        history.close();
    }
    if ((id == 0 || !total) && !newerGame(input)) {
        fail("a play or total could not be written: the history is off");
    }
    const std::optional<std::string> aside = keptAside(dir);
    if (aside && *aside != input) {
        fail("the file kept aside is not the file that was there");
    }
    if (!aside && id == 0 && !total) {
        std::string now;
        engine::readWholeFile(file, now);
        if (now != input) {
            fail("a file that took nothing was changed");
        }
    }
    ScoreHistory again(dir);
    if (id > 0 && !holds(again.allPlays(), play, "replays/run.json")) {
        fail("a play written is gone after a reopen");
    }
    if (total) {
        bool found = false;
        for (const ScoreHistory::Total& t : again.bestTotals(1u << 20)) {
            found = found || (t.total == 4321 && t.date == "2026-12-24 10:01:00");
        }
        if (!found) {
            fail("a total written is gone after a reopen");
        }
    }
    again.close();
    fuzz::clearFolder();
    return 0;
}
