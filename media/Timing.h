// The timing contract between the song analysis and the play field: lane ends, fall time,
// judgement band and the alignment of analysis frames with the audio (docs/timing.md).
#pragma once

namespace media::timing {

// Play field (1280 x 720 design points, y up): keys fall linearly from y 775.82 to y -36.36
// in 1.1 s; a key's `time` is when its centre reaches the lower end.
inline constexpr double kLaneStartY = 775.82;
inline constexpr double kLaneEndY = -36.36;
inline constexpr double kFallTimeMs = 1100.0;
inline constexpr double kFallSpeed = (kLaneStartY - kLaneEndY) / (kFallTimeMs / 1000.0); // points/s

// The judgement band (bounding box of "key_1_black") and the key frame height ("key_1.png").
inline constexpr double kBandBottomY = 80.0;
inline constexpr double kBandTopY = 140.0;
inline constexpr double kBandCentreY = (kBandBottomY + kBandTopY) / 2.0;
inline constexpr double kKeyFrameHeight = 60.0;

// The play field spawns a key on the first display frame whose music position has reached
// `time - 1100`; at 60 Hz that is on average half a frame late.
inline constexpr double kDisplayFrameMs = 1000.0 / 60.0;
inline constexpr double kMeanSpawnDelayMs = kDisplayFrameMs / 2.0;

// The play field passes over every chart entry whose `time` is at most the fall time (it would
// have to spawn before the music starts): no key, no miss, yet it counts in the chart's size.
// The analysis gives no onset such a key.
inline constexpr double kFirstKeyTimeMs = kFallTimeMs;

// Time from the spawn to the key's centre crossing the band centre.
inline constexpr double kSpawnToBandCentreMs = (kLaneStartY - kBandCentreY) / kFallSpeed * 1000.0;

// How much earlier than its `time` a key's centre is in the middle of the band (about 189.9
// ms): hit time = time - kHitLeadMs. The analysis puts every onset's rise so that the key's
// `time` is the onset time plus this lead.
inline constexpr double kHitLeadMs = kFallTimeMs - kMeanSpawnDelayMs - kSpawnToBandCentreMs;

// The moment (ms on the music clock) a key of chart time `timeMs` is centred in the band.
inline constexpr double hitTimeMs(double timeMs) {
    return timeMs - kHitLeadMs;
}

// The analysis frame step of every device song, whatever its length: a key lands within a
// millisecond of its onset (the built-in tables keep their own fixed steps, 52 and 104 ms).
inline constexpr int kDeviceStepMs = 2;

} // namespace media::timing
