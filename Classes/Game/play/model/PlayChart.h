// A play's chart as the rules see it: every entry with the lane it falls in (drawn when the play
// starts), and the lane draw itself: the busy-lane rule simulated on song time.
#pragma once

#include <functional>
#include <vector>

namespace play {

// One chart entry of a play.
struct PlayKey {
    int time = 0;         // the chart's time, ms
    int keyType = 1;      // 1..3 tap key, 4 hold key, anything else no key
    float holdLength = 0; // unscaled body length in points (holds)
    int lane = 0;         // 1..4, or 0 when the entry makes no key (see `fate`)
    enum class Fate {
        Falls,      // a key in `lane`
        PassedOver, // due before the music starts: no key, no miss
        Dropped,    // every lane was busy: no key, no miss
        NoKey,      // a type that makes no key (its lane was drawn all the same)
    };
    Fate fate = Fate::Falls;

    bool isHold() const { return keyType == 4; }
    bool isTap() const { return keyType >= 1 && keyType <= 3; }
};

// Draws the lanes of `chart` (entries in time order) as the play field would spawn them: an
// entry whose spawn time (its time less the fall time and `spawnOffsetMs`) is not after the
// music's start is passed over; every other one asks `draw` for a lane 1..4 and, when that lane
// is busy at its spawn time, takes the lowest-numbered free lane, or is dropped when none is.
// A lane is busy while a key drawn into it is above kBusyLimitY, or the unscaled top of a body
// drawn into it is. `draw` is called once per entry not passed over, in chart order.
void drawLanes(std::vector<PlayKey>& chart, const std::function<int()>& draw,
               int spawnOffsetMs = 0);

// The busy rule at song time `ms` for lane 1..4, over keys of `chart` that have lanes and
// appeared at their spawn times up to and including entry `before` (exclusive).
bool laneFreeAt(const std::vector<PlayKey>& chart, std::size_t before, int lane, double ms,
                int spawnOffsetMs = 0);

} // namespace play
