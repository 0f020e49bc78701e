// How the design resolution is fitted into the frame.
#pragma once

namespace engine {

enum class ResolutionPolicy {
    // The whole design area, scaled uniformly to fit, letterboxed (borders where the aspect
    // ratios differ).
    SHOW_ALL,
    // Scaled uniformly to fill the frame; the overflowing part of the design area is cut off.
    NO_BORDER,
    // Stretched to the frame on each axis.
    EXACT_FIT,
};

} // namespace engine
