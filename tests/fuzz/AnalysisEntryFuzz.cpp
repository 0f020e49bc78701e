// One analysis-store entry read against its key, and the chart made from what it accepts.
#include "Classes/Game/charts/DataGrouped.h"
#include "platform/desktop/host/AnalysisCache.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = desktop::AnalysisCache::parseEntry(text, "/m/a.wav|10|20");
    if (parsed.frames) {
        const media::AnalysisFrames& f = *parsed.frames;
        const std::vector<int32_t> heights = f.heights();
        const std::vector<int32_t> times = f.times();
        (void)DataGrouped::parse(heights.data(), times.data(), f.count(), 0.0f);
    }
    return 0;
}
