// The play's numbers in song time: lane geometry, the fall, the judgement band and its windows
// in ms, the hold step and the power step. A key's moment is when its centre is on the middle of
// the band; everything the rules decide is decided on song time (docs/timing.md derives it).
#pragma once

#include <cmath>
#include <cstdint>

namespace play {

// Song time inside the rules: whole microseconds, so that every build and processor sees the
// same instants and orders them alike.
using Micros = std::int64_t;
inline Micros toMicros(double ms) {
    return static_cast<Micros>(std::llround(ms * 1000.0));
}
inline constexpr double toMs(Micros us) {
    return static_cast<double>(us) / 1000.0;
}

// Lanes 1..4 (index 0 unused), 1280 x 720 design points, y up. Keys fall linearly from the lane
// start to the lane end in kFallTimeMs, growing from scale 0 to 1.2.
inline constexpr double kLaneStartX[] = {0, 571.58, 610.92, 660.52, 704.64};
inline constexpr double kLaneEndX[] = {0, 129.31, 475.72, 804.42, 1146.88};
inline constexpr double kLaneStartY = 775.82;
inline constexpr double kLaneEndY = -36.36;
inline constexpr double kFallTimeMs = 1100.0;
inline constexpr double kFallPoints = kLaneStartY - kLaneEndY; // 812.18
inline constexpr double kKeyEndScale = 1.2;

// Points of the fall as ms: a key covers 812.18 points in 1100 ms.
inline constexpr double pointsToMs(double points) {
    return points * kFallTimeMs / kFallPoints;
}

// The judgement band ("key_1_black", y 80..140) and the key frame height (60).
inline constexpr double kBandBottomY = 80.0;
inline constexpr double kBandTopY = 140.0;
inline constexpr double kBandCentreY = (kBandBottomY + kBandTopY) / 2.0;
inline constexpr double kKeyHeight = 60.0;

// The windows around a key's moment: the band's pixel windows converted exactly. Perfect: the
// centre in the band (±30 points); nice: within half a key beyond it (±60); great: early only,
// from half a key to two thirds of a key above the band (60..70 points). Bounds included.
inline constexpr double kPerfectWindowMs = pointsToMs((kBandTopY - kBandBottomY) / 2.0);
inline constexpr double kNiceWindowMs =
    pointsToMs((kBandTopY - kBandBottomY) / 2.0 + kKeyHeight / 2.0);
inline constexpr double kGreatEarlyMs =
    pointsToMs((kBandTopY - kBandBottomY) / 2.0 + kKeyHeight / 1.5);

// From a key's appearance at its lane start to its centre on the band's middle: 901.77 ms.
inline constexpr double kAppearToMomentMs = pointsToMs(kLaneStartY - kBandCentreY);

// How much earlier than its chart `time` a key's moment is (189.89 ms). The chart's time is when
// a key spawned on that time less the fall time would reach its lane end; the play spawns a key
// half a 60 Hz frame after its spawn time, as the built-in tables and the analysis expect.
inline constexpr double kSpawnDelayMs = 1000.0 / 60.0 / 2.0;
inline constexpr double kHitLeadMs = kFallTimeMs - kSpawnDelayMs - kAppearToMomentMs;

// A lane is busy for a new key while a key of it is above 0.85 of the 720-point height, or the
// unscaled top of a body of it is.
inline constexpr double kBusyLimitY = 720.0 * 0.85;

// One perfect every 150 ms of song while a hold is held; the power bar's step every 1/60 s of
// song (a storm drains 0.1 a step).
inline constexpr Micros kHoldStepUs = 150000;
inline constexpr Micros kPowerStepNumeratorUs = 50000; // a step is 50000/3 us
inline constexpr Micros kPowerStepDenominator = 3;

} // namespace play
