// The installed score history and the last play's summary.
#include "Classes/Game/record/PlayHistory.h"

#include "Classes/Game/app/SelectionGlobals.h"

namespace {
PlayHistory* g_installed = nullptr;
} // namespace

PlayHistory* PlayHistory::installed() {
    return g_installed;
}

void PlayHistory::install(PlayHistory* history) {
    g_installed = history;
}

PlaySummary& PlayHistory::lastPlay() {
    static PlaySummary last;
    return last;
}

SongId PlayHistory::selectedSong() {
    SongId id;
    id.path = songURL;
    if (gameMode == 0) {
        id.builtinIndex = builtinIndex;
    }
    return id;
}

const char* PlayHistory::gradeText(int grade) {
    static const char* const kLetters[] = {"D", "C", "B", "A", "S", "SS", "SSS"};
    return grade >= 0 && grade <= 6 ? kLetters[grade] : "-";
}
