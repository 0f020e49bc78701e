// The process bench/robust/kill.py kills: it updates the player record (every setter flushes),
// records leaderboard totals, plays and totals in the score history, or scans a growing music
// folder through its index, without end, reporting each completed write on standard output;
// its check mode reads what a killed writer left and says whether it is a whole written state.
//
//   bench_kill_target store-writer DIR | store-check DIR STEP
//   bench_kill_target board-writer DIR | board-check DIR COUNT      (leaderboard.json)
//   bench_kill_target history-writer DIR | history-check DIR STEP   (history.sqlite3)
//   bench_kill_target index-writer DIR | index-check DIR STEP       (library.sqlite3)
// STEP is the last "step" line the writer printed (its successor is also whole: the write after
// it may have landed before the kill); COUNT likewise for totals. Check exit status 0: whole.
#include "Classes/Game/record/UserData.h"
#include "engine/base/AtomicFile.h"
#include "engine/base/Log.h"
#include "engine/storage/UserDefault.h"
#include "platform/desktop/host/LibraryIndex.h"
#include "platform/desktop/host/MusicLibrary.h"
#include "platform/history/Leaderboard.h"
#include "platform/history/ScoreHistory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The record's counters in the order a play's end writes them.
struct Field {
    void (*set)(UserData*, int);
    int (*get)(const UserData*);
};
#define FALLBEAT_FIELD(setter, getter)                                                             \
    Field {                                                                                        \
        [](UserData* r, int v) { r->setter(v); }, [](const UserData* r) { return r->getter(); }    \
    }
const Field kFields[] = {
    FALLBEAT_FIELD(setScore, getScore),
    FALLBEAT_FIELD(setPerfectNum, getPerfectNum),
    FALLBEAT_FIELD(setNiceNum, getNiceNum),
    FALLBEAT_FIELD(setGreatNum, getGreatNum),
    FALLBEAT_FIELD(setMissKeyNum, getMissKeyNum),
    FALLBEAT_FIELD(setStormNum, getStormNum),
    FALLBEAT_FIELD(setPixNum, getPixNum),
    FALLBEAT_FIELD(setTotalScore, getTotalScore),
    FALLBEAT_FIELD(setEXP, getEXP),
    FALLBEAT_FIELD(setLevel, getLevel),
    FALLBEAT_FIELD(setGoldCount, getGold),
    FALLBEAT_FIELD(setLifeCount, getLifeCount),
};
#undef FALLBEAT_FIELD
constexpr long kSetterCount = sizeof kFields / sizeof kFields[0];

// Value of setter k after write number `step` (step 0: the first-run record is all 0 for these).
int valueAt(long step, long k) {
    const long round = step / kSetterCount; // completed rounds
    const long inRound = step % kSetterCount;
    return int(k < inRound ? round + 1 : round);
}

bool keptAsideOrTemp(const std::string& dir, const std::string& file) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(file + ".corrupt-", 0) == 0) {
            std::fprintf(stderr, "kept aside: %s\n", name.c_str());
            return true;
        }
    }
    return false;
}

int storeWriter(const std::string& dir) {
    engine::UserDefault::getInstance()->setStorePath(dir + "/UserDefault.xml");
    UserData* record = UserData::getInstance();
    record->isHaveSaveFile();
    for (long k = 0; k < kSetterCount; ++k) {
        kFields[k].set(record, 0);
    }
    std::printf("step 0\n");
    std::fflush(stdout);
    for (long step = 1;; ++step) {
        const long k = (step - 1) % kSetterCount;
        kFields[k].set(record, valueAt(step, k));
        if (engine::UserDefault::getInstance()->lastFlushFailed()) {
            return 1;
        }
        std::printf("step %ld\n", step);
        std::fflush(stdout);
    }
}

int storeCheck(const std::string& dir, long reported) {
    engine::UserDefault::getInstance()->setStorePath(dir + "/UserDefault.xml");
    if (keptAsideOrTemp(dir, "UserDefault.xml")) {
        return 1;
    }
    UserData* record = UserData::getInstance();
    for (long step : {reported, reported + 1}) {
        bool match = true;
        for (long k = 0; k < kSetterCount && match; ++k) {
            match = kFields[k].get(record) == valueAt(step, k);
        }
        if (match) {
            std::printf("%s\n", step == reported ? "old" : "new");
            return 0;
        }
    }
    std::fprintf(stderr, "the record matches neither step %ld nor %ld\n", reported, reported + 1);
    return 1;
}

int boardWriter(const std::string& dir) {
    history::Leaderboard board(dir);
    for (long n = 1;; ++n) {
        if (!board.record(n, "2026-12-24")) {
            return 1;
        }
        std::printf("total %ld\n", n);
        std::fflush(stdout);
    }
}

int boardCheck(const std::string& dir, long reported) {
    history::Leaderboard board(dir);
    const std::vector<history::Leaderboard::Entry> entries = board.entries();
    if (keptAsideOrTemp(dir, "leaderboard.json")) {
        return 1;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].total != long(i) + 1) {
            std::fprintf(stderr, "entry %zu holds %lld\n", i, (long long)entries[i].total);
            return 1;
        }
    }
    const long count = long(entries.size());
    if (count != reported && count != reported + 1) {
        std::fprintf(stderr, "%ld entries after %ld reported\n", count, reported);
        return 1;
    }
    std::printf("%s\n", count == reported ? "old" : "new");
    return 0;
}

history::ScoreHistory::Play playOf(long n) {
    history::ScoreHistory::Play p;
    p.song = history::ScoreHistory::songOf(int(n % 15), "");
    p.title = "Song " + std::to_string(n % 15);
    p.difficulty = std::string("normal");
    p.score = int(n);
    p.chartSize = 100;
    p.perfect = 90;
    p.miss = 10;
    p.accuracy = 90.0;
    p.grade = 3;
    p.won = true;
    p.date = "2026-12-24 10:00:00";
    return p;
}

// Each step records a play (score n, its replay named) and then a total (n).
int historyWriter(const std::string& dir) {
    history::ScoreHistory history(dir);
    for (long n = 1;; ++n) {
        const std::int64_t id = history.recordPlay(playOf(n));
        if (id == 0 || !history.setReplay(id, "replays/" + std::to_string(n) + ".json") ||
            !history.recordTotal(n, "2026-12-24")) {
            return 1;
        }
        std::printf("step %ld\n", n);
        std::fflush(stdout);
    }
}

int historyCheck(const std::string& dir, long reported) {
    history::ScoreHistory history(dir);
    const std::vector<history::ScoreHistory::Total> totals = history.bestTotals(1u << 30);
    const std::vector<history::ScoreHistory::Play> plays = history.allPlays();
    if (keptAsideOrTemp(dir, "history.sqlite3")) {
        return 1;
    }
    const long count = long(totals.size());
    for (long i = 0; i < count; ++i) {
        if (totals[std::size_t(i)].total != count - i) { // highest first: count, ..., 1
            std::fprintf(stderr, "total %ld holds %lld\n", i,
                         (long long)totals[std::size_t(i)].total);
            return 1;
        }
    }
    // Plays oldest first, 1 .. P, each with its replay; the last one's may be still unnamed
    // when the kill came between the two writes.
    const long playCount = long(plays.size());
    for (long i = 0; i < playCount; ++i) {
        const history::ScoreHistory::Play& p = plays[std::size_t(i)];
        const bool last = i + 1 == playCount;
        const std::string replay = "replays/" + std::to_string(i + 1) + ".json";
        if (p.score != i + 1 || p.title != playOf(i + 1).title ||
            (p.replay != replay && !(last && p.replay.empty()))) {
            std::fprintf(stderr, "play %ld holds score %d, replay \"%s\"\n", i, p.score,
                         p.replay.c_str());
            return 1;
        }
    }
    const bool replayPending = playCount > 0 && plays.back().replay.empty();
    if ((count != reported && count != reported + 1) ||
        (playCount != count && playCount != count + 1) || (replayPending && playCount == count)) {
        std::fprintf(stderr, "%ld plays and %ld totals after %ld reported steps\n", playCount,
                     count, reported);
        return 1;
    }
    std::printf("%s\n", count == reported ? "old" : "new");
    return 0;
}

// The music index: a folder of songs that gains one song per step, each step a scan that writes
// the index (settle window 0: every stamp is stored as it is).
constexpr int kFirstSongs = 40;

std::string songPath(const std::string& music, long n) {
    return music + "/album " + std::to_string(n % 8) + "/song " + std::to_string(n) + ".wav";
}

bool writeSong(const std::string& music, long n) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(songPath(music, n)).parent_path(),
                                        ec);
    std::filesystem::copy_file(music + "/template.wav", songPath(music, n),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// A short tagless WAV for every song (16-bit mono, 8 kHz, 0.1 s).
bool writeTemplate(const std::string& path) {
    const std::uint32_t frames = 800;
    std::string wav = "RIFF";
    auto u32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            wav += char((v >> (8 * i)) & 0xff);
        }
    };
    auto u16 = [&wav](std::uint16_t v) {
        wav += char(v & 0xff);
        wav += char(v >> 8);
    };
    u32(36 + frames * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav += "data";
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        u16(std::uint16_t(std::int16_t((i % 40) * 400 - 8000)));
    }
    return engine::writeFileAtomically(path, wav);
}

int indexWriter(const std::string& dir) {
    const std::string music = dir + "/music";
    std::filesystem::create_directories(music);
    if (!writeTemplate(music + "/template.wav")) {
        return 1;
    }
    for (long n = 1; n <= kFirstSongs; ++n) {
        writeSong(music, n);
    }
    desktop::LibraryIndex index(dir + "/data", 0.0);
    if (!index.scan(music).indexed) {
        return 1;
    }
    std::printf("step %d\n", kFirstSongs);
    std::fflush(stdout);
    for (long n = kFirstSongs + 1;; ++n) {
        if (!writeSong(music, n) || !index.scan(music).indexed) {
            return 1;
        }
        std::printf("step %ld\n", n);
        std::fflush(stdout);
    }
}

// After step `reported` the index holds every song up to it, and the song after it may be on
// disk (scanned or not). A scan through the index must find it whole, list what a full scan
// lists, and read nothing but that one song.
int indexCheck(const std::string& dir, long reported) {
    const std::string music = dir + "/music";
    std::vector<std::string> lines;
    engine::setLogSink(
        [&lines](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
    const desktop::LibraryIndex::Scan scan = desktop::LibraryIndex(dir + "/data", 0.0).scan(music);
    engine::setLogSink(nullptr);
    for (const std::string& line : lines) {
        if (line.find("unusable") != std::string::npos ||
            line.find("cannot") != std::string::npos) {
            std::fprintf(stderr, "%s\n", line.c_str());
            return 1;
        }
    }
    if (!scan.indexed || scan.tracks != desktop::MusicLibrary::scan(music)) {
        std::fprintf(stderr, "the scan through the index lists other songs\n");
        return 1;
    }
    std::error_code ec;
    const bool next = std::filesystem::exists(songPath(music, reported + 1), ec);
    if (scan.read == 0) {
        std::printf("%s\n", next ? "new" : "old");
        return 0;
    }
    if (scan.read == 1 && next) {
        std::printf("old\n");
        return 0;
    }
    std::fprintf(stderr, "%d files read again after step %ld\n", scan.read, reported);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    const std::string dir = argc > 2 ? argv[2] : "";
    const long reported = argc > 3 ? std::atol(argv[3]) : 0;
    if (mode == "store-writer") {
        return storeWriter(dir);
    }
    if (mode == "store-check" && argc > 3) {
        return storeCheck(dir, reported);
    }
    if (mode == "board-writer") {
        return boardWriter(dir);
    }
    if (mode == "board-check" && argc > 3) {
        return boardCheck(dir, reported);
    }
    if (mode == "history-writer") {
        return historyWriter(dir);
    }
    if (mode == "history-check" && argc > 3) {
        return historyCheck(dir, reported);
    }
    if (mode == "index-writer") {
        return indexWriter(dir);
    }
    if (mode == "index-check" && argc > 3) {
        return indexCheck(dir, reported);
    }
    std::fprintf(stderr,
                 "usage: %s KIND-writer DIR, or KIND-check DIR REPORTED (KIND: store, board, "
                 "history, index)\n",
                 argv[0]);
    return 2;
}
