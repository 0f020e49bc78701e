// The leaderboard file: read, a total recorded over it, read back.
#include "platform/history/Leaderboard.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    std::vector<history::Leaderboard::Entry> entries;
    std::vector<std::string> unusable;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    history::Leaderboard::parse(text, entries, unusable);

    history::Leaderboard board(fuzz::path(""));
    fuzz::writeFile(board.file(), data, size);
    board.record(1234, "2026-12-24");
    (void)board.table();
    fuzz::clearFolder();
    return 0;
}
