// The desktop's score history for the game.
#include "platform/desktop/app/DesktopPlayHistory.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "engine/base/AtomicFile.h"
#include "platform/desktop/app/Replay.h"
#include "platform/desktop/host/DesktopHost.h"
#include "platform/desktop/host/MusicLibrary.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace desktop {

DesktopPlayHistory::DesktopPlayHistory(DesktopHost& host)
    : StoredPlayHistory(host.history(), [&host](const std::string& path) {
          // A device song: the title the song list showed, else the file's own.
          const std::vector<std::string> urls = host.musicURLs();
          const std::vector<std::string> names = host.musicNames();
          for (std::size_t i = 0; i < urls.size() && i < names.size(); ++i) {
              if (urls[i] == path) {
                  return names[i];
              }
          }
          return MusicLibrary::titleOf(path);
      }) {}

void DesktopPlayHistory::attachReplay(const std::string& file) {
    if (lastPlayRow() > 0) {
        store().setReplay(lastPlayRow(), file);
        forgetLastPlay();
    }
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

} // namespace desktop
