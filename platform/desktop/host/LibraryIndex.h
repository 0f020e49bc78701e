// The music folder's index in the data folder: what the last scan learnt of each folder and
// file, so the next scan opens only what changed since.
#pragma once

#include "platform/desktop/host/MusicLibrary.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace desktop {

// `<dataDir>/library.sqlite3`. Per music folder (keyed by its absolute path, so several music
// folders share the file): every folder below it with its modification and change times, and
// every file with its size, those times and either its track (title, artist, seconds) or why it
// was skipped, so a bad file is not opened again until it changes.
//
// A scan walks the tree. A folder whose times are the stored ones is not listed again: its
// stored files and subfolders are taken, and each stored audio file is checked by its size and
// times (a tag edited in place changes them). A changed or new folder is listed; in it only new
// or changed files are opened. What is gone drops out. Times within the settle window before
// the scan are stored as unsettled, so a change made in the same clock tick as the scan (or on a
// file system with coarse times) is seen by the next scan. The updates are written at the end
// as one transaction: a crash loses only that scan's updates.
//
// A file that is no usable index (not a database, damaged, another program's or another
// version's, unreadable) is logged and replaced; one another process keeps locked is logged and
// the scan reads every file without it. The tracks never depend on the index being usable. An
// index that cannot be made or written (a read-only data folder) is told as an error once per
// object, later as info.
// Any thread; one scan at a time per object.
class LibraryIndex {
public:
    static constexpr const char* kFileName = "library.sqlite3";
    static constexpr int kSchemaVersion = 1;

    struct Scan {
        // Sorted as MusicLibrary::scan sorts them.
        std::vector<MusicLibrary::Track> tracks;
        // Audio files (by their extension) examined, and how many of them were taken from the
        // index or opened.
        int files = 0;
        int fromIndex = 0;
        int read = 0;
        int folders = 0;
        int foldersListed = 0;
        // The index was read (false: every file was opened).
        bool indexed = false;
        // `stop` was set: the tracks are incomplete.
        bool stopped = false;
        double ms = 0.0;
    };

    explicit LibraryIndex(std::string dataDir, double settleSeconds = 2.0);

    // Scans `musicDir` through the index and writes what changed. `examined` (when given) counts
    // the files as they are examined; `stop` (when given) is polled between files and ends the
    // scan early, keeping the files read so far in the index. Logs one line with the counts and
    // the time, and each skipped file when it is first seen or has changed.
    Scan scan(const std::string& musicDir, std::atomic<int>* examined = nullptr,
              const std::atomic<bool>* stop = nullptr);

    std::string file() const { return m_dataDir + "/" + kFileName; }

    // Tests: called before each entry of every folder listing (the folder, the entry's number);
    // an error it returns ends that listing there as a failing read of the folder would. Empty
    // (the default): no fault. Set it while no scan runs.
    using ListFault = std::function<std::error_code(const std::string& folder, int entry)>;
    static void setListFaultForTests(ListFault fault);

private:
    void tellFailure(const std::string& text);

    std::string m_dataDir;
    std::int64_t m_settleNs;
    bool m_toldFailure = false;
};

} // namespace desktop
