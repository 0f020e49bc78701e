// The chart generator on any frames a host could hand over: pairs of (height, time), int32 each.
#include "Classes/Game/charts/DataGrouped.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    std::vector<int32_t> heights;
    std::vector<int32_t> times;
    for (size_t at = 0; at + 8 <= size; at += 8) {
        int32_t h = 0;
        int32_t t = 0;
        std::memcpy(&h, data + at, 4);
        std::memcpy(&t, data + at + 4, 4);
        heights.push_back(h);
        times.push_back(t);
    }
    (void)DataGrouped::parse(heights.data(), times.data(), int32_t(heights.size()), 0.0f);
    return 0;
}
