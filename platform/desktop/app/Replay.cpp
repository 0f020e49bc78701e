// Replay files: JSON, written atomically enough (a temporary file renamed over the old one).
#include "platform/desktop/app/Replay.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace desktop {

namespace {

using nlohmann::json;
using Kind = Replay::Input::Kind;

const char* const kKinds[] = {"keyPressed", "keyReleased", "touchBegan",
                              "touchMoved", "touchEnded",  "touchCancelled"};

json resultObject(const PlayResult& r) {
    return json{{"won", r.won},       {"score", r.score},         {"perfect", r.perfect},
                {"nice", r.nice},     {"great", r.great},         {"miss", r.miss},
                {"storms", r.storms}, {"chartSize", r.chartSize}, {"grade", r.grade},
                {"frames", r.frames}};
}

} // namespace

std::string resultJson(const PlayResult& result) {
    return resultObject(result).dump();
}

std::string Replay::toJson() const {
    json inputList = json::array();
    for (const Input& in : inputs) {
        json j = {{"frame", in.frame}, {"ms", in.ms}, {"kind", kKinds[int(in.kind)]}};
        if (in.kind == Kind::KeyPressed || in.kind == Kind::KeyReleased) {
            j["key"] = in.key;
        } else {
            j["id"] = in.id;
            j["x"] = in.x;
            j["y"] = in.y;
        }
        inputList.push_back(j);
    }
    json j = {
        {"format", kFormat},
        {"song", song},
        {"gameMode", gameMode},
        {"builtinIndex", builtinIndex},
        {"songURL", songURL},
        {"analysisVersion", analysisVersion},
        {"difficulty", difficulty},
        {"seed", seed},
        {"autoplay", autoplay},
        {"transition", transition},
        {"frameTimes", frameTimes},
        {"inputs", inputList},
        {"clock",
         {{"positions", clock.positions}, {"durations", clock.durations}, {"ends", clock.ends}}}};
    j["result"] = result ? resultObject(*result) : json();
    return j.dump();
}

std::optional<Replay> Replay::fromJson(const std::string& text, std::string& error) {
    try {
        const json j = json::parse(text);
        if (j.at("format").get<int>() != kFormat) {
            error = "a replay of another format";
            return std::nullopt;
        }
        Replay r;
        r.song = j.at("song").get<std::string>();
        r.gameMode = j.at("gameMode").get<int>();
        r.builtinIndex = j.at("builtinIndex").get<int>();
        r.songURL = j.at("songURL").get<std::string>();
        r.analysisVersion = j.at("analysisVersion").get<int>();
        r.difficulty = j.value("difficulty", std::string("normal"));
        if (r.difficulty != "easy" && r.difficulty != "normal" && r.difficulty != "hard") {
            error = "a difficulty that is none of easy, normal and hard";
            return std::nullopt;
        }
        r.seed = j.at("seed").get<std::array<unsigned short, 3>>();
        r.autoplay = j.at("autoplay").get<bool>();
        r.transition = j.at("transition").get<float>();
        r.frameTimes = j.at("frameTimes").get<std::vector<double>>();
        for (double dt : r.frameTimes) {
            if (!(dt >= 0.0 && dt <= 1.0)) {
                error = "a frame time outside 0..1 s";
                return std::nullopt;
            }
        }
        for (const json& in : j.at("inputs")) {
            Input i;
            i.frame = in.at("frame").get<int>();
            i.ms = in.at("ms").get<double>();
            const std::string kind = in.at("kind").get<std::string>();
            int k = 0;
            while (k < 6 && kind != kKinds[k]) {
                ++k;
            }
            if (k == 6 || i.frame < 0) {
                error = "an input of unknown kind or frame";
                return std::nullopt;
            }
            i.kind = Kind(k);
            if (i.kind == Kind::KeyPressed || i.kind == Kind::KeyReleased) {
                i.key = in.at("key").get<int>();
            } else {
                i.id = in.at("id").get<int>();
                i.x = in.at("x").get<float>();
                i.y = in.at("y").get<float>();
            }
            r.inputs.push_back(i);
        }
        const json& clock = j.at("clock");
        r.clock.positions = clock.at("positions").get<std::vector<double>>();
        r.clock.durations = clock.at("durations").get<std::vector<double>>();
        r.clock.ends = clock.at("ends").get<std::vector<bool>>();
        if (!j.at("result").is_null()) {
            const json& res = j.at("result");
            PlayResult p;
            p.finished = true;
            p.won = res.at("won").get<bool>();
            p.score = res.at("score").get<int>();
            p.perfect = res.at("perfect").get<int>();
            p.nice = res.at("nice").get<int>();
            p.great = res.at("great").get<int>();
            p.miss = res.at("miss").get<int>();
            p.storms = res.at("storms").get<int>();
            p.chartSize = res.at("chartSize").get<int>();
            p.grade = res.at("grade").get<std::string>();
            p.frames = res.at("frames").get<int>();
            r.result = p;
        }
        return r;
    } catch (const std::exception& e) {
        error = std::string("not a replay (") + e.what() + ")";
        return std::nullopt;
    }
}

bool Replay::save(const std::string& path, std::string& error) const {
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << toJson() << '\n';
        if (!out.flush()) {
            error = "cannot write " + path;
            return false;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::optional<Replay> Replay::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto replay = fromJson(text.str(), error);
    if (!replay) {
        error = path + ": " + error;
    }
    return replay;
}

} // namespace desktop
