// The counting-up number displays.
#include "Classes/Game/play/CountUp.h"

#include <cstdint>
#include <cstdio>

std::string countUpStep(int shown, int target) {
    const int64_t d = static_cast<int64_t>(target) - shown;
    int64_t next = target;
    if (d > 10 || d < -10) {
        next = shown + d / 10;
    } else if (d > 2) {
        next = shown + 1;
    } else if (d < -2) {
        next = shown - 1;
    }
    // Always between shown and target, so it fits an int.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(next));
    return text;
}
