// One play on the song clock: told the song time and each press, release, leave and return of a
// lane with its own song time, it judges in ms, runs the holds, the storm and life on song time,
// decides the end of the play, and keeps what a replay needs (its chart and its inputs).
#pragma once

#include "Classes/Game/play/model/PlayChart.h"
#include "Classes/Game/play/model/PlayRules.h"
#include "Classes/Game/play/model/PlayTiming.h"

#include <array>
#include <cstdint>
#include <vector>

namespace play {

// One input of a lane at a song time: what a replay holds.
struct LaneInput {
    enum class Kind : int {
        Release = 0, // a finger lifted in the lane's box
        Press = 1,   // a touch began in the lane's box
        Leave = 2,   // the finger holding the lane's hold moved out of its box
        Return = 3,  // and back in
    };
    Micros at = 0;
    int lane = 1;
    Kind kind = Kind::Press;
};

// What the play did, in order, for its pictures.
struct PlayEvent {
    enum class Kind {
        KeySpawned,     // `key` is on the field (its spawn time has come)
        KeyJudged,      // a press judged `key`: `judgement`, `offsetMs`
        PressUnjudged,  // a press in `lane` found its oldest key outside every window
        KeyMissed,      // `key` passed its last window, or was never shown (the song ended)
        HoldStarted,    // the judged head `key` holds its body
        HoldTick,       // `key`'s held body scored a perfect
        HoldEnded,      // `key`'s hold ended without a miss
        HoldBroken,     // `key`'s hold was let go too early: one miss
        Recorded,       // a judgement recorded from outside the chart (`judgement`)
        StormMarkersOn, // the storm has begun: its markers show (and the storm is counted)
        StormMarkersOff,
        LifeRanOut,     // no fail: the life ran out, the play goes on to be lost at its end
        SongEndedEarly, // the song ended before every key was shown
        Won,
        Lost,
    };
    Kind kind = Kind::KeySpawned;
    Micros at = 0;
    int key = -1; // index into keys()
    int lane = 0;
    Judgement judgement = Judgement::None;
    double offsetMs = 0; // press minus moment in real ms, late positive (KeyJudged)
};

struct SessionOptions {
    bool noFail = false; // a life that runs out loses the play at its end, not at once
    // The playback rate (0.5..2.0): song ms pass `rate` times as fast as the player's. The
    // windows are the player's real ms, so in song ms they are `rate` times as wide; a key's
    // moment, the lane draw, the holds and the power steps stay on song time.
    double rate = 1.0;
};

class PlaySession {
public:
    // Each key of the play and what has become of it.
    struct KeyState {
        PlayKey key;
        Micros spawn = 0;  // on the field: its spawn time (its time less the fall time)
        Micros appear = 0; // at its lane start (half a 60 Hz frame after its spawn time)
        Micros moment = 0; // its centre on the middle of the band
        Micros miss = 0;   // the first instant past its last window
        // Holds: from when letting go is no miss (the drawn tail at the band's top), when the
        // drawn tail leaves the screen, and when the body ends its move.
        Micros holdEnd = 0;
        Micros offScreen = 0;
        Micros bodyGone = 0;
        enum class Status {
            Waiting, // not yet at its lane start
            Falling,
            Judged,
            Missed,
            NoKey, // passed over, dropped or of no key type: never on screen
        };
        Status status = Status::Waiting;
        Judgement judgement = Judgement::None;
        double offsetMs = 0; // press minus moment in the player's real ms, late positive
        bool held = false;   // its body was held
        bool broken = false; // let go too early
        bool holdDone = true;
    };

    using Options = SessionOptions;

    PlaySession() = default;
    // Starts the play with its chart (lanes drawn). The rules' state is kept as it is, so a
    // caller may set it first; the play's clock starts at 0.
    void begin(std::vector<PlayKey> chart, Options options = {});
    bool begun() const { return m_begun; }
    const Options& options() const { return m_options; }

    // --- Song time and inputs ---------------------------------------------------------------
    // Runs everything due up to and including `songMs`: keys appearing, keys passing their last
    // window, hold ticks, power steps, the end of the play. Times before the last one reached
    // are taken as that one (the clock never goes back).
    void advanceTo(double songMs);
    // Inputs at their own song time (advancing to it first). Each is recorded for replays.
    void press(int lane, double songMs);
    void release(int lane, double songMs);
    void leave(int lane, double songMs);
    void enter(int lane, double songMs);
    void input(const LaneInput& in);
    // The song has ended at `songMs`: keys not yet shown are missed then; the play is won once
    // every key is done. The play goes on after it (the clock runs on without the song).
    void songEnded(double songMs);
    // Keys that spawn from now on come `ms` earlier (the resume event's value).
    void setSpawnOffset(int ms);
    int spawnOffset() const { return m_spawnOffsetMs; }

    // A key of lane 1..4 outside the chart, on the field and at its lane start at `appearMs`
    // (its moment kAppearToMomentMs later); its index.
    int addKey(PlayKey key, double appearMs);
    // A judgement recorded from outside the chart, at the current time (pictures follow).
    void record(Judgement judgement);
    // Misses key `index` now if it is still falling (a key taken off the field by its caller).
    void missKey(int index);
    // The busy rule for a new key of lane 1..4 at song time `ms`.
    bool laneFree(int lane, double ms) const;

    // --- What happened ----------------------------------------------------------------------
    // The events since the last call, in order.
    std::vector<PlayEvent> takeEvents();
    const std::vector<KeyState>& keys() const { return m_keys; }
    const std::vector<LaneInput>& inputs() const { return m_inputs; }
    PlayRules& rules() { return m_rules; }
    const PlayRules& rules() const { return m_rules; }
    Micros now() const { return m_now; }
    bool holding(int lane) const { return m_holds[lane].key >= 0; }
    // The key held in lane 1..4, or -1.
    int heldKey(int lane) const { return m_holds[lane].key; }
    bool fingerInLane(int lane) const { return m_fingerIn[lane]; }
    bool stormMarkersShown() const { return m_stormMarkers; }
    bool ended() const { return m_won || m_lost; }
    bool won() const { return m_won; }
    bool lost() const { return m_lost; }
    bool lifeRanOut() const { return m_lifeRanOut; }
    bool songHasEnded() const { return m_songEnded; }
    // Keys the song ended before showing (counted as missed).
    int neverShown() const { return m_neverShown; }
    // The oldest falling key of lane 1..4 that a press could still judge, or -1.
    int oldestJudgeable(int lane) const;
    // Falling keys of a lane (not yet judged or missed), oldest first.
    const std::vector<int>& falling(int lane) const { return m_falling[lane]; }

private:
    struct Hold {
        int key = -1;
        Micros nextTick = 0;
    };

    void spawn(int index);
    void miss(int index, Micros at);
    void tick(int lane, Micros at);
    void endHold(int lane, bool broken, Micros at);
    void powerStep(Micros at);
    // True when a power step now would change nothing (no storm, no marker to switch).
    bool powerIdle() const;
    void recordAt(Judgement judgement, Micros at, PlayRules::Source source, int key, int lane);
    void checkEnd(Micros at);
    void emit(PlayEvent event) { m_events.push_back(event); }
    Micros powerStepTime(std::int64_t step) const;
    void prepare(KeyState& state, double appearMs, double spawnMs);

    bool m_begun = false;
    Options m_options;
    // The first microsecond of song past a key's last window, from its moment (at the rate).
    Micros m_missAfterUs = 0;
    PlayRules m_rules;
    std::vector<KeyState> m_keys;
    // Keys by spawn time: m_order[m_nextSpawn...] are still waiting.
    std::vector<int> m_order;
    std::size_t m_nextSpawn = 0;
    std::array<std::vector<int>, 5> m_falling;
    std::array<Hold, 5> m_holds;
    std::array<bool, 5> m_fingerIn{};
    std::vector<LaneInput> m_inputs;
    std::vector<PlayEvent> m_events;
    Micros m_now = 0;
    std::int64_t m_nextPowerStep = 1;
    bool m_stormMarkers = false;
    int m_spawnOffsetMs = 0;
    bool m_songEnded = false;
    Micros m_songEnd = 0;
    int m_neverShown = 0;
    int m_unfinished = 0; // keys on the field or still to come, holds until they end
    bool m_won = false;
    bool m_lost = false;
    bool m_lifeRanOut = false;
};

} // namespace play
