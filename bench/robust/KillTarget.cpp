// The process bench/robust/kill.py kills: it updates the player record (every setter flushes) or
// records leaderboard totals without end, reporting each completed write on standard output;
// its check mode reads what a killed writer left and says whether it is a whole written state.
//
//   bench_kill_target store-writer DIR | store-check DIR STEP
//   bench_kill_target board-writer DIR | board-check DIR COUNT      (leaderboard.json)
//   bench_kill_target history-writer DIR | history-check DIR COUNT  (totals in history.sqlite3)
// STEP is the last "step" line the writer printed (its successor is also whole: the write after
// it may have landed before the kill); COUNT likewise for totals. Check exit status 0: whole.
#include "Classes/Game/record/UserData.h"
#include "engine/storage/UserDefault.h"
#include "platform/desktop/host/Leaderboard.h"
#include "platform/desktop/host/ScoreHistory.h"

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
    desktop::Leaderboard board(dir);
    for (long n = 1;; ++n) {
        if (!board.record(n, "2026-12-24")) {
            return 1;
        }
        std::printf("total %ld\n", n);
        std::fflush(stdout);
    }
}

int boardCheck(const std::string& dir, long reported) {
    desktop::Leaderboard board(dir);
    const std::vector<desktop::Leaderboard::Entry> entries = board.entries();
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

int historyWriter(const std::string& dir) {
    desktop::ScoreHistory history(dir);
    for (long n = 1;; ++n) {
        if (!history.recordTotal(n, "2026-12-24")) {
            return 1;
        }
        std::printf("total %ld\n", n);
        std::fflush(stdout);
    }
}

int historyCheck(const std::string& dir, long reported) {
    desktop::ScoreHistory history(dir);
    const std::vector<desktop::ScoreHistory::Total> totals = history.bestTotals(1u << 30);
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
    if (count != reported && count != reported + 1) {
        std::fprintf(stderr, "%ld totals after %ld reported\n", count, reported);
        return 1;
    }
    std::printf("%s\n", count == reported ? "old" : "new");
    return 0;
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
    std::fprintf(stderr,
                 "usage: %s KIND-writer DIR, or KIND-check DIR REPORTED (KIND: store, board, "
                 "history)\n",
                 argv[0]);
    return 2;
}
