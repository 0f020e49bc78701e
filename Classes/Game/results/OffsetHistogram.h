// The results' picture of a play's timing: how far from its moment each judged press came, as a
// histogram from 100 ms early to 100 ms late (bars coloured by window), with the mean and the
// spread of the offsets at its ends.
#pragma once

#include "engine/core/nodes/Node.h"

#include <vector>

struct PlaySummary;

struct OffsetStats {
    int count = 0;
    double mean = 0.0;   // real ms, late positive
    double spread = 0.0; // standard deviation, real ms
};

class OffsetHistogram : public engine::Node {
public:
    static constexpr const char* kName = "offsetHistogram";
    static constexpr double kRangeMs = 100.0; // each side of the moment
    static constexpr double kBinMs = 5.0;
    static constexpr float kWidth = 980.0f; // the band the results keep for it
    static constexpr float kHeight = 90.0f;

    // The offsets of the judged presses of a play (its detail's keys), real ms.
    static std::vector<double> offsetsOf(const PlaySummary& play);
    static OffsetStats statsOf(const std::vector<double>& offsetsMs);
    // Presses per bin, from -kRangeMs; offsets beyond the range count in the end bins.
    static std::vector<int> binsOf(const std::vector<double>& offsetsMs);

    // The picture of `play`, its lower-left corner at `origin` of `parent`; null when nothing
    // was judged (a play without presses shows nothing there).
    static OffsetHistogram* addTo(engine::Node* parent, const PlaySummary& play,
                                  engine::Vec2 origin);

    const OffsetStats& stats() const { return m_stats; }

protected:
    OffsetHistogram() = default;
    ENGINE_ALLOW_CREATE;

private:
    void build(const std::vector<double>& offsetsMs);
    OffsetStats m_stats;
};
