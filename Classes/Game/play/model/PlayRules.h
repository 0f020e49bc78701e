// The rules of one play, apart from its pictures and its clock: the judgement windows in ms, what
// each judgement does to the counters, streaks, score, power and life, the storm, the end of a
// hold, and a hash of the play that shows two plays judged alike.
#pragma once

#include "Classes/Game/play/model/PlayTiming.h"

#include <cstdint>

// A judgement of the play field. The numbers are the field's codes (checkScore, showCombo).
enum class Judgement : int {
    None = 0,
    Perfect = 1,
    Nice = 2,
    Great = 3,
    Miss = 4,
};

// The judgement of a code 0..4; None for any other number.
Judgement judgementOfCode(int code);
inline int codeOf(Judgement judgement) {
    return static_cast<int>(judgement);
}

// Plain state and rules of one play; no engine objects, no clock of its own. The play session
// owns one and tells it each judgement with its song time.
class PlayRules {
public:
    // What a judgement was given for: a key (a tap or a hold's head, or a key that passed its
    // last window), a tick of a held hold, a hold let go too early, or none of these (a
    // judgement recorded from outside the chart).
    enum class Source {
        Key,
        HoldTick,
        HoldBreak,
        Other,
    };

    // --- Windows ----------------------------------------------------------------------------
    // The window of a press `offsetMs` after a key's moment (negative: early); bounds included.
    // Perfect within kPerfectWindowMs, nice within kNiceWindowMs, great from kNiceWindowMs to
    // kGreatEarlyMs early; None otherwise.
    static Judgement judge(double offsetMs);
    // True when a key `offsetMs` after its moment has passed its last window: no press can judge
    // it any more, and it is a miss.
    static bool pastWindows(double offsetMs) { return offsetMs > play::kNiceWindowMs; }

    // --- Bookkeeping ------------------------------------------------------------------------
    // Counters, streaks, score, power and life for one judgement at song time `at`; None changes
    // nothing. Every other judgement is folded into the play's hash with its time and the new
    // score.
    void record(Judgement judgement, play::Micros at = 0, Source source = Source::Other);
    // The streak shown under the picture of `judgement` (0 for None and Miss).
    int streak(Judgement judgement) const;
    // Accuracy in percent over the judgements of a play: a perfect counts in full, a nice two
    // thirds, a great one third and a miss nothing, over all four counts; 100 with no judgement
    // (a chart without keys). Rounded to hundredths. A play's accuracy is taken over its key
    // judgements, with the holds let go too early among the misses (keyAccuracy).
    static double accuracy(int perfect, int nice, int great, int miss);
    // The same in whole hundredths of a percent (0 .. 10000), rounded half up.
    static int accuracyHundredths(int perfect, int nice, int great, int miss);
    // Grade rank of a won play from the same counts: 6 (S S S) for nothing but perfects (and a
    // chart without keys), else by the accuracy shown: 5 (S S) from 99.00 %, 4 (S) from 95.00 %,
    // 3 (A) from 90.00 %, 2 (B) from 80.00 %, 1 (C) from 70.00 %, 0 (D) below.
    static int grade(int perfect, int nice, int great, int miss);
    // This play's accuracy and grade over its key judgements: ticks of held holds left out,
    // the misses of keys and of holds let go too early in.
    double keyAccuracy() const;
    int keyGrade() const;

    // --- Bars and storm ---------------------------------------------------------------------
    // One power step (every 1/60 s of song): a storm drains 0.1 (in double precision, stored as
    // float).
    void drainPower();
    // The life bar's value: negative values show as 0.
    static float lifeShown(float value);
    // True when the life bar's value ends the play.
    static bool lifeRunsOut(float value);

    // What the power bar shows for `value` and how the storm markers change, given whether
    // the storm markers are shown now. Starts and ends storms; counts each storm once, when its
    // markers are first switched on.
    struct PowerStep {
        float shown = 0;        // clamped to [0, 100]
        bool showStorm = false; // switch to the storm markers (and let them blink)
        bool showCalm = false;  // switch back to the calm markers
    };
    PowerStep powerProgress(float value, bool stormMarkersShown);

    // --- Holds ------------------------------------------------------------------------------
    // One hold step of a lane. The hold goes on (one perfect) while its body is held, the
    // finger is in the lane and the drawn upper end of the body is above the screen's lower
    // edge. Otherwise it ends; letting go is a miss only while the drawn upper end is still
    // above the judgement band's top, that is before the tail has reached the hit line.
    enum class HoldStep {
        GoesOn,
        Ends,
        EndsWithMiss,
    };
    static HoldStep holdStep(bool bodyHeld, bool fingerInLane, double drawnTopY, double bandTop);

    // --- Hash -------------------------------------------------------------------------------
    // FNV-1a (64 bits) over (song time in whole us, judgement code, score) of every recorded
    // judgement, as 8, 1 and 4 bytes, least significant first. Equal plays give equal hashes on
    // every host.
    std::uint64_t hash() const { return m_hash; }

    // --- State of the play ------------------------------------------------------------------
    float power = 0.0f; // shown as percent on the power bar, unbounded here
    int score = 0;
    int life = 100;
    bool stormActive = false;
    // Every judgement, ticks of held holds counted as the perfects they score.
    int perfectCount = 0;
    int niceCount = 0;
    int greatCount = 0;
    int missCount = 0;
    int stormCount = 0;
    int perfectStreak = 0;
    int niceStreak = 0;
    int greatStreak = 0;
    // The longest run of key hits (perfect, nice or great, a tap or a hold's head) without a
    // miss between them; ticks of held holds neither add to it nor end it, a hold let go too
    // early ends it.
    int longestStreak = 0;
    // The same judgements counted apart by what they were for.
    struct KeyCounts {
        int perfect = 0;
        int nice = 0;
        int great = 0;
        int miss = 0;
    };
    KeyCounts keys;     // taps and hold heads (a key that passed its last window is a miss)
    int holdTicks = 0;  // perfects of held holds
    int holdBreaks = 0; // misses of holds let go too early

private:
    void fold(std::uint64_t value, int bytes);

    int m_keyStreak = 0; // key hits since the last miss

    static constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
    std::uint64_t m_hash = kFnvOffset;
};
