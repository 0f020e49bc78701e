// The local leaderboard: every total the player reached, with its date, in the data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// A JSON file `<dataDir>/leaderboard.json`: {"entries": [{"total": 1234, "date": "2026-12-23"}]}.
// A missing file is an empty board; a corrupt one is logged, kept aside as ".corrupt" and the
// board starts empty. Writes go through a temporary file and a rename. Main thread.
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

    static std::string today();

private:
    std::string m_dataDir;
};

} // namespace desktop
