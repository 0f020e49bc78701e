// The analysis source: takes a song's analysis frames from the built-in tables or from the
// host's analysis of a device song, runs the chart generator and keeps the chart.
#pragma once

#include "Classes/Game/charts/MusicTimeKey.h"

#include <cstdint>
#include <string>
#include <vector>

// Process-wide singleton, made on first use and never destroyed; engine::shutdown() empties it
// (no frames, no chart). Engine thread only.
class MusicFileProcess {
public:
    static MusicFileProcess* getInstance();

    // Frames of built-in song `index` (0..14; the caller guarantees the range) at `level`
    // (kLevelEasy, kLevelNormal or kLevelHard of SelectionGlobals.h; others read as Normal).
    void processBuiltin(int index, int32_t level = 1);
    // Frames of a device song: the host analyses `path` and hands the frames back. Blocks until
    // the host has finished. For Easy and Hard the host is first told the level
    // ("setAnalysisLevel"); Normal asks exactly as a host without levels expects.
    void process(const std::string& path, int32_t level = 1);
    // Runs the chart generator on the current frames and replaces the chart with its result.
    void keySpectrum2();
    // A copy of the chart of the last successful analysis.
    MusicKeyVec getKeyTimeSpectrumVec();

    // Current frames: into the built-in tables, or into the copies of the host's arrays that this
    // object owns (`m_hostHeights`, `m_hostTimes`). Null and 0 before the first analysis.
    const int32_t* pixHeight = nullptr;
    const int32_t* pixHeightTimes = nullptr;
    int32_t pixNum = 0;
    MusicKeyVec musicKeyVec;

private:
    MusicFileProcess() = default;
    // Runs the chart generator when the frames are usable; otherwise logs and clears the chart,
    // so a song that cannot be analysed never plays the previous song's chart.
    void checkFrames();

    std::vector<int32_t> m_hostHeights;
    std::vector<int32_t> m_hostTimes;
    int32_t m_hostLevel = 1; // the level last told to the host (Normal until told otherwise)
};
