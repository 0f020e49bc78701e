// Local leaderboard file.
#include "platform/history/Leaderboard.h"

#include "engine/base/AtomicFile.h"
#include "engine/base/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace history {

namespace fs = std::filesystem;

// Keeps a board of totals in one JSON file and holds nothing in memory but the folder's name, so
// reads and writes start from the file as it is now. load reads the text, has parse sort its
// entries into usable and unusable, and tells record whether the file may be replaced. record then
// writes the whole board back with one more total, while best sorts a copy for table and leaves
// the file's order alone.
Leaderboard::Leaderboard(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

std::string Leaderboard::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool Leaderboard::parse(std::string_view text, std::vector<Entry>& entries,
                        std::vector<std::string>& unusable) {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value.
    const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return false;
    }
    const auto list = j.find("entries");
    if (list == j.end() || !list->is_array()) {
        return false;
    }
    for (const nlohmann::json& e : *list) {
        const auto total = e.is_object() ? e.find("total") : e.end();
        const auto date = e.is_object() ? e.find("date") : e.end();
        // A total of 12.5 or 12.0 is no integer and is refused. The library holds large positive
        // integers as unsigned, so 9223372036854775808, one above INT64_MAX, is refused too, as it
        // would turn negative in an int64. A missing date is accepted as empty, but one that is
        // not a string makes the entry unusable.
        if (e.is_object() && total != e.end() && total->is_number_integer() &&
            !(total->is_number_unsigned() &&
              total->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) &&
            (date == e.end() || date->is_string())) {
            entries.push_back({total->get<std::int64_t>(),
                               date == e.end() ? std::string() : date->get<std::string>()});
        } else {
            // Kept as compact JSON text, which record parses again to put the entry back.
            unusable.push_back(e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    }
    return true;
}

Leaderboard::Load Leaderboard::load(std::vector<Entry>& entries,
                                    std::vector<std::string>& unusable) const {
    const std::string path = file();
    std::string text;
    const int err = engine::readWholeFile(path, text);
    // No error is logged here, as a board has no file until its first total is recorded.
    if (err == ENOENT) {
        return Load::Missing;
    }
    if (err != 0) {
        engine::logError("desktop host: cannot read the leaderboard %s (%s); it is left as it is",
                         path.c_str(), std::strerror(err));
        return Load::Unreadable;
    }
    if (parse(text, entries, unusable)) {
        if (!unusable.empty()) {
            engine::logWarning("desktop host: leaderboard %s: %zu entries without a whole-number "
                               "total are left out of the board and kept in the file",
                               path.c_str(), unusable.size());
        }
        return Load::Ok;
    }
    entries.clear();
    unusable.clear();
    std::string error;
    const std::string aside = engine::keepFileAside(path, &error);
    if (aside.empty()) {
        engine::logError("desktop host: leaderboard %s is not a leaderboard file and cannot be "
                         "kept aside (%s); it is left as it is",
                         path.c_str(), error.c_str());
        // The bad file is still in place, so this result keeps record from writing over it.
        return Load::Unreadable;
    }
    engine::logError("desktop host: leaderboard %s is corrupt; kept aside as %s, starting a new "
                     "board",
                     path.c_str(), aside.c_str());
    return Load::KeptAside;
}

// The result of load is dropped, so an unreadable file looks like an empty board here. Even this
// read can move a corrupt file aside.
std::vector<Leaderboard::Entry> Leaderboard::entries() const {
    std::vector<Entry> out;
    std::vector<std::string> unusable;
    load(out, unusable);
    return out;
}

bool Leaderboard::record(std::int64_t total, const std::string& date) {
    std::vector<Entry> all;
    std::vector<std::string> unusable;
    // Writing now would replace totals that could not be read. A missing file or one kept aside
    // goes on with an empty list.
    if (load(all, unusable) == Load::Unreadable) {
        engine::logError("desktop host: total %lld not recorded: the leaderboard %s cannot be read",
                         (long long)total, file().c_str());
        return false;
    }
    all.push_back({total, date.empty() ? today() : date});
    nlohmann::json list = nlohmann::json::array();
    for (const Entry& e : all) {
        // Braces holding pairs that each begin with a string make a JSON object, so this appends
        // one object per entry.
        list.push_back({{"total", e.total}, {"date", e.date}});
    }
    // Unusable entries go behind the usable ones: a file of [bad, 500] becomes [500, new, bad].
    for (const std::string& raw : unusable) {
        list.push_back(nlohmann::json::parse(raw, nullptr, false));
    }
    if (!engine::ensureFolder(m_dataDir)) {
        return false;
    }
    // The replace handler puts a substitute for invalid UTF-8, say in a caller's date, where dump
    // would otherwise throw.
    const std::string text = nlohmann::json{{"entries", list}}.dump(
                                 1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n";
    std::string error;
    if (!engine::writeFileAtomically(file(), text, &error)) {
        engine::logError("desktop host: total %lld not recorded in %s (%s)", (long long)total,
                         file().c_str(), error.c_str());
        return false;
    }
    // What a game killed mid-write left; another game's write in progress is younger.
    engine::removeAtomicTemps(file(), 60);
    return true;
}

std::vector<Leaderboard::Entry> Leaderboard::best(std::size_t count) const {
    std::vector<Entry> all = entries();
    // Dates compare as text, which is calendar order for YYYY-MM-DD, and an empty date comes
    // first. Totals 500 (2026-02-01), 700 and 500 (2026-01-09) come out as 700, the January 500,
    // then the February one. Entries equal in both keep the file's order.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.total != b.total ? a.total > b.total : a.date < b.date;
    });
    // Only ever shortens: resizing a smaller board up to count would add entries with a total of
    // 0.
    if (all.size() > count) {
        all.resize(count);
    }
    return all;
}

std::string Leaderboard::table() const {
    return tableOf(best(10));
}

// Ranks are positions in the given order, so equal totals get different ranks and the caller must
// sort first.
std::string Leaderboard::tableOf(const std::vector<Entry>& top) {
    if (top.empty()) {
        return "No scores yet.\n";
    }
    std::string out = "Rank  Total        Date\n";
    char line[96];
    for (std::size_t i = 0; i < top.size(); ++i) {
        // A row with a ten-character date takes 30 characters, and snprintf keeps a longer one
        // within the buffer. Totals wider than 11 characters push their date to the right.
        std::snprintf(line, sizeof line, "%4zu  %-11lld  %s\n", i + 1, (long long)top[i].total,
                      top[i].date.c_str());
        out += line;
    }
    return out;
}

} // namespace history
