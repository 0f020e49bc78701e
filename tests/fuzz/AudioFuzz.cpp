// Decoding plus analysis of one audio format (FUZZ_AUDIO_EXTENSION names it), as the desktop
// host analyses a device song, and the chart the game makes of it.
#include "Classes/Game/charts/DataGrouped.h"
#include "media/SongAnalyzer.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string file = fuzz::path(std::string("song.") + FUZZ_AUDIO_EXTENSION);
    fuzz::writeFile(file, data, size);
    const media::FileAnalysis analysis = media::SongAnalyzer::analyzeFile(file);
    if (analysis.ok()) {
        const media::AnalysisFrames& f = analysis.frames;
        const std::vector<int32_t> heights = f.heights();
        const std::vector<int32_t> times = f.times();
        (void)DataGrouped::parse(heights.data(), times.data(), f.count(), 0.0f);
    }
    return 0;
}
