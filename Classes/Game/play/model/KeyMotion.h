// Where a falling key and a hold body are at a song time: the linear fall from the lane start to
// the lane end, the growth to scale 1.2, and the drawn upper end of a body that leans with its
// lane. The rules and the pictures both read these, so a key is judged where it is drawn.
#pragma once

namespace play {

struct KeyMotion {
    // The fraction of the fall at song time `ms` of a key that appears at its lane start at
    // `appearMs`: 0 at the lane start, 1 at the lane end (unbounded on either side).
    static double fraction(double appearMs, double ms);
    // Position on lane 1..4 at a fraction of the fall (the key's centre, or a body's lower end).
    static double x(int lane, double fraction);
    static double y(double fraction);
    // A key's and a body's scale: 0 at the lane start, growing to 1.2 at the lane end, then 1.2.
    static double scale(double fraction);

    // A hold body of lane 1..4 lies along its lane: its rotation in degrees, clockwise, as drawn.
    static double bodyRotationDegrees(int lane);
    // The y of the drawn upper end of a body of unscaled `length` at a fraction of its fall: its
    // lower end plus the length scaled and leaned with the lane.
    static double drawnTopY(int lane, double length, double fraction);
    // The first song time at which the drawn upper end of a body appearing at `appearMs` is at or
    // below `y` (it starts at the lane start, above any y on screen).
    static double timeDrawnTopReaches(int lane, double length, double appearMs, double y);
    // When a body ends its move: its drawn upper end at the lane end, below the screen.
    static double bodyEndMs(int lane, double length, double appearMs);
    // Where the body's lower end stops, on the lane line extended below the lane end.
    static double bodyTargetY(int lane, double length);
    // cos of a body's lean along lane 1..4: its drawn y per point of its length and scale.
    static double leanCos(int lane);

    // --- The drawn fall at another scroll speed ---------------------------------------------
    // The rules keep the 1.1 s fall; only the pictures fall in `fallMs` song ms from the lane
    // start to the lane end (the player's scroll time times the playback rate), each key on the
    // middle of the band at its moment as before. The fraction of that drawn fall at song time
    // `ms` for a key of moment `momentMs`; at kFallTimeMs it is fraction(appear, ms).
    static double drawnFraction(double momentMs, double ms, double fallMs);
    // The y of a hold body's drawn upper end: it reaches the band's top at `holdEndMs`, as the
    // rules' tail does, and moves at the drawn speed, so the body is drawn scaled by the speed.
    // `appearMs` is the key's appearance on the rules' 1.1 s fall.
    static double drawnTailY(int lane, double length, double appearMs, double holdEndMs, double ms,
                             double fallMs);
};

} // namespace play
