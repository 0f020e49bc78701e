// Replay files: JSON, every number range-checked before it is converted, written atomically.
#include "platform/desktop/app/Replay.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/PlaySetup.h"
#include "engine/base/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace desktop {

namespace {

using nlohmann::json;

// A fault in the file, with what is wrong in plain words.
struct Fault {
    std::string what;
};

// Song times and chart times a replay may hold: within about eleven days.
constexpr double kMaxMs = 1e9;
constexpr std::size_t kMaxEntries = 2'000'000;

const json& field(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) {
        throw Fault{std::string("no \"") + name + "\""};
    }
    return *it;
}

double number(const json& value, double lo, double hi, const std::string& what) {
    if (!value.is_number()) {
        throw Fault{what + " is not a number"};
    }
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) {
        throw Fault{what + " is out of range"};
    }
    return v;
}

std::int64_t integer(const json& value, std::int64_t lo, std::int64_t hi, const std::string& what) {
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
            static_cast<std::int64_t>(v) < lo || static_cast<std::int64_t>(v) > hi) {
            throw Fault{what + " is out of range"};
        }
        return static_cast<std::int64_t>(v);
    }
    if (!value.is_number_integer()) {
        throw Fault{what + " is not a whole number"};
    }
    const std::int64_t v = value.get<std::int64_t>();
    if (v < lo || v > hi) {
        throw Fault{what + " is out of range"};
    }
    return v;
}

bool boolean(const json& object, const char* name, bool fallback) {
    auto it = object.find(name);
    if (it == object.end()) {
        return fallback;
    }
    if (!it->is_boolean()) {
        throw Fault{std::string("\"") + name + "\" is not true or false"};
    }
    return it->get<bool>();
}

// Microseconds as ms with three decimals, the precision the play keeps.
double msOf(play::Micros us) {
    return static_cast<double>(us) / 1000.0;
}

json resultObject(const PlayResult& r) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
    return json{{"won", r.won},       {"score", r.score},         {"perfect", r.perfect},
                {"nice", r.nice},     {"great", r.great},         {"miss", r.miss},
                {"storms", r.storms}, {"chartSize", r.chartSize}, {"grade", r.grade},
                {"hash", hash}};
}

} // namespace

std::string resultJson(const PlayResult& result) {
    return resultObject(result).dump();
}

Replay Replay::fromPlay(const PlayDetail& detail, const PlayResult& result, bool autoplay) {
    Replay r;
    const PlaySetup& setup = detail.setup;
    if (setup.isBuiltin()) {
        r.builtinIndex = setup.builtinIndex;
    } else {
        r.path = setup.path;
        struct stat st {};
        if (::stat(r.path.c_str(), &st) == 0) {
            r.size = std::int64_t(st.st_size);
            r.mtime = std::int64_t(st.st_mtime);
        }
    }
    r.difficulty = songLevelName(setup.level);
    r.seed = detail.seed;
    r.seedGiven = true;
    if (setup.chart) {
        r.chart = *setup.chart;
        std::vector<int> lanes;
        for (const play::PlaySession::KeyState& key : detail.keys) {
            const bool noLane = key.key.fate == play::PlayKey::Fate::PassedOver ||
                                key.key.fate == play::PlayKey::Fate::Dropped;
            lanes.push_back(noLane ? 0 : key.key.lane);
        }
        if (lanes.size() == r.chart->size()) {
            r.lanes = std::move(lanes);
        }
    }
    r.noFail = setup.noFail.value_or(false);
    r.rate = setup.rate;
    r.scrollSeconds = setup.scrollSeconds.value_or(1.1);
    r.scrollChanges = setup.scrollChanges;
    r.autoplay = autoplay;
    r.songEndMs = detail.songEndMs;
    r.inputs = detail.inputs;
    r.result = result;
    r.resultHasHash = true;
    return r;
}

PlaySetup Replay::setup() const {
    PlaySetup s;
    s.source = isBuiltin() ? PlaySetup::Source::Builtin : PlaySetup::Source::Device;
    s.builtinIndex = std::max(builtinIndex, 0);
    s.path = path;
    int level = kLevelNormal;
    if (difficulty == "easy") {
        level = kLevelEasy;
    } else if (difficulty == "hard") {
        level = kLevelHard;
    }
    s.level = level;
    if (seedGiven) {
        s.seed = seed;
    }
    s.chart = chart;
    s.lanes = lanes;
    s.noFail = noFail;
    s.rate = rate;
    s.scrollSeconds = scrollSeconds;
    s.scrollChanges = scrollChanges;
    return s;
}

std::string Replay::toJson() const {
    json j;
    j["format"] = kFormat;
    if (isBuiltin()) {
        j["song"] = builtinIndex;
    } else {
        j["song"] = path;
        if (size) {
            j["size"] = *size;
        }
        if (mtime) {
            j["mtime"] = *mtime;
        }
    }
    j["difficulty"] = difficulty;
    j["seed"] = seed;
    j["rate"] = rate;
    j["scrollSeconds"] = scrollSeconds;
    if (!scrollChanges.empty()) {
        json changes = json::array();
        for (const ScrollChange& c : scrollChanges) {
            changes.push_back({msOf(c.atUs), c.seconds});
        }
        j["scrollChanges"] = changes;
    }
    j["noFail"] = noFail;
    j["autoplay"] = autoplay;
    if (songEndMs) {
        j["songEndMs"] = *songEndMs;
    }
    if (chart) {
        json entries = json::array();
        for (std::size_t i = 0; i < chart->size(); ++i) {
            const MusicTimeKey& k = (*chart)[i];
            entries.push_back(
                {k.time, k.keyType, k.holdLength, lanes && i < lanes->size() ? (*lanes)[i] : 0});
        }
        j["chart"] = entries;
    }
    json list = json::array();
    for (const play::LaneInput& in : inputs) {
        list.push_back({msOf(in.at), in.lane, static_cast<int>(in.kind)});
    }
    j["inputs"] = list;
    j["result"] = result ? resultObject(*result) : json();
    return j.dump();
}

std::optional<Replay> Replay::fromJson(const std::string& text, std::string& error) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a replay (not a JSON object)";
        return std::nullopt;
    }
    try {
        const std::int64_t format = integer(field(j, "format"), 0, 1000, "\"format\"");
        if (format == 1) {
            error = "a replay of format 1 (recorded frame by frame by an older version of the "
                    "game); it cannot be played back, but its results stay in the score history";
            return std::nullopt;
        }
        if (format != kFormat) {
            error =
                "a replay of format " + std::to_string(format) + ", not " + std::to_string(kFormat);
            return std::nullopt;
        }
        Replay r;
        const json& song = field(j, "song");
        if (song.is_string()) {
            r.path = song.get<std::string>();
            if (r.path.empty()) {
                throw Fault{"\"song\" is an empty path"};
            }
            if (j.contains("size")) {
                r.size =
                    integer(j["size"], 0, std::numeric_limits<std::int64_t>::max(), "\"size\"");
            }
            if (j.contains("mtime")) {
                r.mtime = integer(j["mtime"], std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max(), "\"mtime\"");
            }
        } else {
            r.builtinIndex = static_cast<int>(integer(
                song, 0, MusicCatalogue::kBuiltinSongCount - 1, "\"song\" (a built-in index)"));
        }
        if (auto it = j.find("difficulty"); it != j.end()) {
            if (!it->is_string()) {
                throw Fault{"\"difficulty\" is not a text"};
            }
            r.difficulty = it->get<std::string>();
        }
        if (r.difficulty != "easy" && r.difficulty != "normal" && r.difficulty != "hard") {
            throw Fault{"\"difficulty\" is none of easy, normal and hard"};
        }
        if (auto it = j.find("seed"); it != j.end()) {
            r.seed = static_cast<std::uint64_t>(
                integer(*it, 0, (std::int64_t(1) << 48) - 1, "\"seed\""));
            r.seedGiven = true;
        }
        if (auto it = j.find("rate"); it != j.end()) {
            r.rate = number(*it, 0.5, 2.0, "\"rate\"");
        }
        if (auto it = j.find("scrollSeconds"); it != j.end()) {
            r.scrollSeconds = number(*it, 0.4, 2.0, "\"scrollSeconds\"");
        }
        if (auto it = j.find("scrollChanges"); it != j.end()) {
            if (!it->is_array() || it->size() > kMaxEntries) {
                throw Fault{"\"scrollChanges\" is not a list"};
            }
            play::Micros previous = 0;
            for (const json& c : *it) {
                const std::string what =
                    "scroll change " + std::to_string(r.scrollChanges.size() + 1);
                if (!c.is_array() || c.size() != 2) {
                    throw Fault{what + " is not [song ms, seconds]"};
                }
                ScrollChange change;
                change.atUs = play::toMicros(number(c[0], 0, kMaxMs, what + "'s time"));
                change.seconds = number(c[1], 0.4, 2.0, what + "'s seconds");
                if (change.atUs < previous) {
                    throw Fault{what + " is earlier than the one before it"};
                }
                previous = change.atUs;
                r.scrollChanges.push_back(change);
            }
        }
        r.noFail = boolean(j, "noFail", false);
        r.autoplay = boolean(j, "autoplay", false);
        if (auto it = j.find("songEndMs"); it != j.end()) {
            r.songEndMs = number(*it, 0, kMaxMs, "\"songEndMs\"");
        }
        if (auto it = j.find("chart"); it != j.end()) {
            if (!it->is_array() || it->size() > kMaxEntries) {
                throw Fault{"\"chart\" is not a list of entries"};
            }
            MusicKeyVec chart;
            std::vector<int> lanes;
            int previous = std::numeric_limits<int>::min();
            for (const json& e : *it) {
                const std::string what = "chart entry " + std::to_string(chart.size() + 1);
                if (!e.is_array() || e.size() != 4) {
                    throw Fault{what + " is not [time, type, hold length, lane]"};
                }
                MusicTimeKey key;
                key.time =
                    static_cast<int32_t>(integer(e[0], -1000000000, 1000000000, what + "'s time"));
                key.keyType = static_cast<int32_t>(integer(e[1], -1000, 1000, what + "'s type"));
                key.holdLength = static_cast<float>(number(e[2], 0, 1e6, what + "'s hold length"));
                if (key.time < previous) {
                    throw Fault{what + " is earlier than the one before it"};
                }
                previous = key.time;
                chart.push_back(key);
                lanes.push_back(static_cast<int>(integer(e[3], 0, 4, what + "'s lane")));
            }
            r.chart = std::move(chart);
            r.lanes = std::move(lanes);
        }
        const json& inputs = field(j, "inputs");
        if (!inputs.is_array() || inputs.size() > 20'000'000) {
            throw Fault{"\"inputs\" is not a list"};
        }
        play::Micros previous = 0;
        for (const json& in : inputs) {
            const std::string what = "input " + std::to_string(r.inputs.size() + 1);
            if (!in.is_array() || in.size() != 3) {
                throw Fault{what +
                            " is not [song ms, lane, 0 release | 1 press | 2 leave | 3 return]"};
            }
            play::LaneInput input;
            input.at = play::toMicros(number(in[0], 0, kMaxMs, what + "'s time"));
            input.lane = static_cast<int>(integer(in[1], 1, 4, what + "'s lane"));
            input.kind = static_cast<play::LaneInput::Kind>(integer(in[2], 0, 3, what + "'s kind"));
            if (input.at < previous) {
                throw Fault{what + " is earlier than the one before it"};
            }
            previous = input.at;
            r.inputs.push_back(input);
        }
        if (auto it = j.find("result"); it != j.end() && !it->is_null()) {
            const json& res = *it;
            if (!res.is_object()) {
                throw Fault{"\"result\" is not an object"};
            }
            PlayResult p;
            p.finished = true;
            if (!field(res, "won").is_boolean()) {
                throw Fault{"the result's \"won\" is not true or false"};
            }
            p.won = res["won"].get<bool>();
            constexpr std::int64_t kCount = 100'000'000;
            p.score = static_cast<int>(integer(
                field(res, "score"), 0, std::numeric_limits<int>::max(), "the result's score"));
            p.perfect =
                static_cast<int>(integer(field(res, "perfect"), 0, kCount, "the result's perfect"));
            p.nice = static_cast<int>(integer(field(res, "nice"), 0, kCount, "the result's nice"));
            p.great =
                static_cast<int>(integer(field(res, "great"), 0, kCount, "the result's great"));
            p.miss = static_cast<int>(integer(field(res, "miss"), 0, kCount, "the result's miss"));
            p.storms =
                static_cast<int>(integer(field(res, "storms"), 0, kCount, "the result's storms"));
            p.chartSize = static_cast<int>(
                integer(field(res, "chartSize"), 0, kCount, "the result's chartSize"));
            if (!field(res, "grade").is_string()) {
                throw Fault{"the result's grade is not a text"};
            }
            p.grade = res["grade"].get<std::string>();
            if (auto h = res.find("hash"); h != res.end()) {
                if (!h->is_string() || h->get<std::string>().size() != 16 ||
                    h->get<std::string>().find_first_not_of("0123456789abcdef") !=
                        std::string::npos) {
                    throw Fault{"the result's hash is not 16 hex digits"};
                }
                p.hash = std::stoull(h->get<std::string>(), nullptr, 16);
                r.resultHasHash = true;
            }
            r.result = p;
        }
        return r;
    } catch (const Fault& fault) {
        error = "not a replay (" + fault.what + ")";
    } catch (const std::exception& e) {
        error = std::string("not a replay (") + e.what() + ")";
    }
    return std::nullopt;
}

bool Replay::save(const std::string& path, std::string& error) const {
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    std::string why;
    if (!engine::writeFileAtomically(path, toJson() + "\n", &why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

std::optional<Replay> Replay::load(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes > kMaxFileBytes) {
        error = path + ": not a replay (larger than 64 MB)";
        return std::nullopt;
    }
    std::string text;
    if (const int err = engine::readWholeFile(path, text); err != 0) {
        error = "cannot read " + path + ": " + std::strerror(err);
        return std::nullopt;
    }
    auto replay = fromJson(text, error);
    if (!replay) {
        error = path + ": " + error;
    }
    return replay;
}

} // namespace desktop
