// Local leaderboard file.
#include "platform/desktop/host/Leaderboard.h"

#include "engine/base/Log.h"
#include "platform/desktop/host/DataPaths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace desktop {

namespace fs = std::filesystem;

Leaderboard::Leaderboard(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

std::string Leaderboard::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::vector<Leaderboard::Entry> Leaderboard::entries() const {
    std::vector<Entry> out;
    std::ifstream in(file());
    if (!in) {
        return out;
    }
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
        engine::logError("desktop host: leaderboard %s is corrupt; kept as %s.corrupt",
                         file().c_str(), file().c_str());
        std::error_code ec;
        fs::rename(file(), file() + ".corrupt", ec);
        return out;
    }
    for (const nlohmann::json& e : j["entries"]) {
        if (e.is_object() && e.contains("total") && e["total"].is_number_integer()) {
            out.push_back({e["total"].get<std::int64_t>(), e.value("date", "")});
        }
    }
    return out;
}

bool Leaderboard::record(std::int64_t total, const std::string& date) {
    std::vector<Entry> all = entries();
    all.push_back({total, date.empty() ? today() : date});
    nlohmann::json list = nlohmann::json::array();
    for (const Entry& e : all) {
        list.push_back({{"total", e.total}, {"date", e.date}});
    }
    if (!DataPaths::ensureDir(m_dataDir)) {
        return false;
    }
    const std::string temp = file() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << nlohmann::json{{"entries", list}}.dump(1) << "\n";
        if (!out.flush()) {
            engine::logError("desktop host: cannot write %s", temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file(), ec);
    if (ec) {
        engine::logError("desktop host: cannot write %s: %s", file().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::vector<Leaderboard::Entry> Leaderboard::best(std::size_t count) const {
    std::vector<Entry> all = entries();
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.total != b.total ? a.total > b.total : a.date < b.date;
    });
    if (all.size() > count) {
        all.resize(count);
    }
    return all;
}

std::string Leaderboard::table() const {
    const std::vector<Entry> top = best(10);
    if (top.empty()) {
        return "No scores yet.\n";
    }
    std::string out = "Rank  Total        Date\n";
    char line[96];
    for (std::size_t i = 0; i < top.size(); ++i) {
        std::snprintf(line, sizeof line, "%4zu  %-11lld  %s\n", i + 1, (long long)top[i].total,
                      top[i].date.c_str());
        out += line;
    }
    return out;
}

} // namespace desktop
