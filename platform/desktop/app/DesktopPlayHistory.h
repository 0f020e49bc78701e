// The game's score history on the desktop: the plays the game reports, kept in the desktop
// host's SQLite history.
#pragma once

#include "platform/history/StoredPlayHistory.h"

#include <string>

namespace desktop {

class DesktopHost;

// The shared store's history (titles from the host's song list or the file's tags) with the
// desktop's replays. Installed by DesktopGame while its host lives; the host is not owned and
// must outlive it. Main thread only.
class DesktopPlayHistory : public history::StoredPlayHistory {
public:
    explicit DesktopPlayHistory(DesktopHost& host);

    ReplayState replayState(const std::string& file) override;
    bool loadReplay(const std::string& file, PlaySetup& watch, std::string& why) override;

    // The replay file of the play recorded last (saved once its results show).
    void attachReplay(const std::string& file);
};

} // namespace desktop
