// The local leaderboard: every total the player reached, with its date, in the data folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace history {

// A JSON file `<dataDir>/leaderboard.json`: {"entries": [{"total": 1234, "date": "2026-12-23"}]}.
// A missing file is an empty board. A file that is not such an object is logged and kept aside
// as "<file>.corrupt-<UTC time>" (never overwriting an earlier one), and the board starts empty;
// a file that exists but cannot be read is never replaced. An entry without a whole-number total
// is logged, left out of the board and written back as it stands, so nothing is dropped. Writes
// are atomic (a unique temporary file, synced and renamed). Main thread; two games recording at
// once each write a whole file.
class Leaderboard {
public:
    struct Entry {
        std::int64_t total = 0;
        std::string date; // local date, YYYY-MM-DD
    };

    explicit Leaderboard(std::string dataDir);

    std::string file() const { return m_dataDir + "/leaderboard.json"; }

    // Appends the total with `date` (today's local date when empty). False when the file
    // cannot be written (logged).
    bool record(std::int64_t total, const std::string& date = {});
    // All entries as stored, oldest first.
    std::vector<Entry> entries() const;
    // The best `count` totals, highest first (earlier date first on a tie).
    std::vector<Entry> best(std::size_t count = 10) const;
    // The best ten as a text table ("No scores yet." when empty).
    std::string table() const;
    // `top` (best first) as that table.
    static std::string tableOf(const std::vector<Entry>& top);

    static std::string today();

    // The file's text read as a board: usable entries in `entries`, the entries it cannot use,
    // as they stand, in `unusable`. False when the text is not a board at all.
    static bool parse(std::string_view text, std::vector<Entry>& entries,
                      std::vector<std::string>& unusable);

private:
    enum class Load { Ok, Missing, Unreadable, KeptAside };
    // Reads the file; keeps a corrupt one aside. `unusable` gets the raw entries it cannot use.
    Load load(std::vector<Entry>& entries, std::vector<std::string>& unusable) const;

    std::string m_dataDir;
};

} // namespace history
