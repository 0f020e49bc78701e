// The fall of keys and bodies on song time.
#include "Classes/Game/play/model/KeyMotion.h"

#include "Classes/Game/play/model/PlayTiming.h"

#include <algorithm>
#include <cmath>

namespace play {

namespace {

constexpr double kDegreesPerRadian = 57.29578;

// Points of y per ms of the fall.
constexpr double kSpeed = kFallPoints / kFallTimeMs;

// The fraction of the fall at which a key's centre is on the band's middle.
constexpr double kMomentFraction = kAppearToMomentMs / kFallTimeMs;

} // namespace

double KeyMotion::leanCos(int lane) {
    // The lane from its start, 60 points down, to its end.
    const double dx = kLaneStartX[lane] - kLaneEndX[lane];
    const double dy = kLaneStartY - 60 - kLaneEndY;
    return std::cos(std::atan2(dx, dy));
}

double KeyMotion::drawnFraction(double momentMs, double ms, double fallMs) {
    return kMomentFraction + (ms - momentMs) / fallMs;
}

double KeyMotion::drawnTailY(int lane, double length, double appearMs, double holdEndMs, double ms,
                             double fallMs) {
    // The rules' tail, sampled on a clock that runs kFallTimeMs / fallMs as fast around the
    // instant it reaches the band's top.
    const double warped = holdEndMs + (ms - holdEndMs) * (kFallTimeMs / fallMs);
    return drawnTopY(lane, length, fraction(appearMs, warped));
}

double KeyMotion::fraction(double appearMs, double ms) {
    return (ms - appearMs) / kFallTimeMs;
}

double KeyMotion::x(int lane, double fraction) {
    return kLaneStartX[lane] + (kLaneEndX[lane] - kLaneStartX[lane]) * fraction;
}

double KeyMotion::y(double fraction) {
    return kLaneStartY + (kLaneEndY - kLaneStartY) * fraction;
}

double KeyMotion::scale(double fraction) {
    return kKeyEndScale * std::clamp(fraction, 0.0, 1.0);
}

double KeyMotion::bodyRotationDegrees(int lane) {
    const double dx = kLaneStartX[lane] - kLaneEndX[lane];
    const double dy = kLaneStartY - 60 - kLaneEndY;
    return std::atan2(dx, dy) * kDegreesPerRadian;
}

double KeyMotion::drawnTopY(int lane, double length, double fraction) {
    return y(fraction) + length * scale(fraction) * leanCos(lane);
}

double KeyMotion::timeDrawnTopReaches(int lane, double length, double appearMs, double target) {
    // Piecewise linear in time: while the body grows (the first fall time) its top moves by
    // -speed + growth, then by -speed.
    const double lean = length * kKeyEndScale * leanCos(lane);
    const double growing = -kSpeed + lean / kFallTimeMs; // points per ms
    if (growing < 0) {
        const double u = (kLaneStartY - target) / -growing;
        if (u <= kFallTimeMs) {
            return appearMs + u;
        }
    }
    return appearMs + (kLaneStartY + lean - target) / kSpeed;
}

double KeyMotion::bodyTargetY(int lane, double length) {
    return kLaneEndY - length * kKeyEndScale * leanCos(lane);
}

double KeyMotion::bodyEndMs(int lane, double length, double appearMs) {
    return appearMs + (kLaneStartY - bodyTargetY(lane, length)) / kSpeed;
}

} // namespace play
