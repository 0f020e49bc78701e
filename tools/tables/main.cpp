// fallbeat-tables: analyses the fifteen built-in song files and writes the C++ source of the
// built-in tables (Classes/Game/charts/BuiltinTables.cpp), with the fixed layout of BuiltinSongs.h.
#include "media/SongAnalyzer.h"
#include "tools/tables/BuiltinSongs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void writeRow(std::ostringstream& out, const std::vector<int32_t>& row) {
    // Trailing zeros are left to the aggregate's zero fill, which the language guarantees.
    std::size_t used = row.size();
    while (used > 0 && row[used - 1] == 0) {
        --used;
    }
    out << "    {";
    for (std::size_t i = 0; i < used; ++i) {
        if (i % 24 == 0) {
            out << "\n        ";
        }
        out << row[i] << (i + 1 < used ? "," : "");
    }
    out << "},\n";
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.good()) {
        std::fprintf(stderr, "fallbeat-tables: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the built-in analysis tables from the song files."};
    std::string root = ".";
    std::string outPath;
    app.add_option("--root", root, "repository root holding res/music")
        ->check(CLI::ExistingDirectory);
    app.add_option("--out", outPath,
                   "the C++ source to write (Classes/Game/charts/BuiltinTables.cpp)")
        ->required();
    std::string levelsPath;
    app.add_option(
        "--levels-out", levelsPath,
        "also write the Easy and Hard tables (Classes/Game/charts/BuiltinLevelTables.cpp)");
    CLI11_PARSE(app, argc, argv);

    std::vector<std::vector<int32_t>> heights;
    std::vector<std::vector<int32_t>> times;
    std::vector<std::vector<int32_t>> levelHeights[2]; // Easy, Hard
    std::ostringstream summary;
    std::ostringstream levelSummary;
    for (int s = 0; s < tables::kRows; ++s) {
        const tables::BuiltinSong& song = tables::kBuiltinSongs[std::size_t(s)];
        const std::string path = root + "/" + song.file;
        const media::AnalysisOptions options =
            media::AnalysisOptions::forTable(media::Level::Normal, song.stepMs, song.frameCount);
        const media::FileAnalysis a = media::SongAnalyzer::analyzeFile(path, options);
        if (!a.ok()) {
            std::fprintf(stderr, "fallbeat-tables: %s\n", a.error.c_str());
            return 1;
        }
        if (!levelsPath.empty()) {
            const media::Level levels[2] = {media::Level::Easy, media::Level::Hard};
            levelSummary << "// " << s << ": " << song.file;
            for (int l = 0; l < 2; ++l) {
                const media::AnalysisOptions lo =
                    media::AnalysisOptions::forTable(levels[l], song.stepMs, song.frameCount);
                const media::FileAnalysis la = media::SongAnalyzer::analyzeFile(path, lo);
                if (!la.ok()) {
                    std::fprintf(stderr, "fallbeat-tables: %s\n", la.error.c_str());
                    return 1;
                }
                std::vector<int32_t> h(tables::kRowLength, 0);
                const std::vector<int32_t> dense = la.frames.heights();
                std::copy(dense.begin(), dense.end(), h.begin());
                if (*std::max_element(h.begin(), h.end()) != media::SongAnalyzer::kCeiling) {
                    std::fprintf(stderr, "fallbeat-tables: %s (%s) never reaches the ceiling\n",
                                 path.c_str(), media::levelName(levels[l]));
                    return 1;
                }
                levelSummary << ", " << media::levelName(levels[l]) << " "
                             << std::count_if(h.begin(), h.end(), [](int32_t v) { return v > 0; })
                             << " onsets";
                levelHeights[l].push_back(std::move(h));
            }
            levelSummary << "\n";
        }
        // The song must be as long as its row says (rounded to whole frames).
        media::DecodeResult check =
            media::AudioDecoder::decodeFile(path, media::SongAnalyzer::decodeOptions());
        const long frames = std::lround(check.pcm.durationMs() / song.stepMs);
        if (frames != song.frameCount) {
            std::fprintf(
                stderr,
                "fallbeat-tables: %s lasts %.1f ms = %ld frames of %d ms, the table needs %d\n",
                path.c_str(), check.pcm.durationMs(), frames, song.stepMs, song.frameCount);
            return 1;
        }
        std::vector<int32_t> h(tables::kRowLength, 0);
        std::vector<int32_t> t(tables::kRowLength, 0);
        const std::vector<int32_t> dense = a.frames.heights();
        std::copy(dense.begin(), dense.end(), h.begin());
        const int timed = song.frameCount + (s == 0 ? tables::kSong0ExtraTimes : 0);
        for (int i = 0; i < timed; ++i) {
            t[std::size_t(i)] = (i + 1) * song.stepMs;
        }
        const int maxH = *std::max_element(h.begin(), h.end());
        if (maxH != media::SongAnalyzer::kCeiling) {
            std::fprintf(stderr, "fallbeat-tables: %s never reaches the ceiling (%d)\n",
                         path.c_str(), maxH);
            return 1;
        }
        const auto rises = std::count_if(h.begin(), h.end(), [](int32_t v) { return v > 0; });
        summary << "// " << s << ": " << song.file << ", " << song.frameCount << " x "
                << song.stepMs << " ms, " << rises << " onsets\n";
        heights.push_back(std::move(h));
        times.push_back(std::move(t));
    }

    std::ostringstream out;
    out << "// GENERATED by tools/tables/regenerate.sh from res/music: do not edit.\n"
           "// The analysis frames of the built-in songs (media/SongAnalyzer, docs/timing.md).\n"
           "#include \"Classes/Game/charts/BuiltinTables.h\"\n\n"
        << summary.str() << "\n// clang-format off\n";
    out << "const int32_t builtinFrameCounts[15] = {";
    for (int s = 0; s < tables::kRows; ++s) {
        out << tables::kBuiltinSongs[std::size_t(s)].frameCount
            << (s + 1 < tables::kRows ? ", " : "");
    }
    out << "};\n\nconst int32_t builtinHeights[15][4096] = {\n";
    for (const auto& row : heights) {
        writeRow(out, row);
    }
    out << "};\n\nconst int32_t builtinTimes[15][4096] = {\n";
    for (const auto& row : times) {
        writeRow(out, row);
    }
    out << "};\n// clang-format on\n";

    if (!writeFile(outPath, out.str())) {
        return 1;
    }
    std::printf("wrote %s\n%s", outPath.c_str(), summary.str().c_str());
    if (levelsPath.empty()) {
        return 0;
    }

    // Easy and Hard share the Normal tables' times and counts; only the heights differ.
    std::ostringstream lv;
    lv << "// GENERATED by tools/tables/regenerate.sh from res/music: do not edit.\n"
          "// The Easy and Hard analysis frames of the built-in songs (media/SongAnalyzer).\n"
          "#include \"Classes/Game/charts/BuiltinTables.h\"\n\n"
       << levelSummary.str() << "\n// clang-format off\n";
    const char* names[2] = {"builtinEasyHeights", "builtinHardHeights"};
    for (int l = 0; l < 2; ++l) {
        lv << (l > 0 ? "\n" : "") << "const int32_t " << names[l] << "[15][4096] = {\n";
        for (const auto& row : levelHeights[l]) {
            writeRow(lv, row);
        }
        lv << "};\n";
    }
    lv << "// clang-format on\n";
    if (!writeFile(levelsPath, lv.str())) {
        return 1;
    }
    std::printf("wrote %s\n%s", levelsPath.c_str(), levelSummary.str().c_str());
    return 0;
}
