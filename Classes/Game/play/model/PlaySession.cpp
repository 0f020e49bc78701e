// One play on the song clock.
#include "Classes/Game/play/model/PlaySession.h"

#include "Classes/Game/play/model/KeyMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace play {

namespace {

// Stands for nothing due: later than every real time, so the first candidate in advanceTo always
// beats it.
constexpr Micros kNever = std::numeric_limits<Micros>::max();

// The first microsecond past the last window at `rate`: a press that late is past every window.
Micros missAfterUs(double rate) {
    // floor gives the last whole microsecond inside the window, whose bound is included, and one
    // more is the first outside. Were the window 100 ms, rate 1.5 would give 150000 + 1 = 150001.
    return static_cast<Micros>(std::floor(kNiceWindowMs * rate * 1000.0)) + 1;
}

// NaN and infinities become 1.0 before the clamp, because std::clamp would hand a NaN straight
// back. input() divides by this rate, so it must stay finite and above zero.
double clampRate(double rate) {
    return std::isfinite(rate) ? std::clamp(rate, 0.5, 2.0) : 1.0;
}
const Micros kAppearToMomentUs = toMicros(kAppearToMomentMs);

} // namespace

// Derives every time of a key from its lane start, so a key that moves has to come through here
// again as a whole. A spawn time later than the lane start is pulled back to it.
void PlaySession::prepare(KeyState& state, double appearMs, double spawnMs) {
    state.appear = toMicros(appearMs);
    state.spawn = std::min(toMicros(spawnMs), state.appear);
    state.moment = state.appear + kAppearToMomentUs;
    // m_missAfterUs is 0 until begin() has run; a key added before that gets the window of rate
    // 1.0.
    state.miss = state.moment + (m_missAfterUs > 0 ? m_missAfterUs : missAfterUs(1.0));
    if (state.key.isHold()) {
        const int lane = state.key.lane;
        const double length = state.key.holdLength;
        const double appear = toMs(state.appear);
        state.holdEnd = toMicros(KeyMotion::timeDrawnTopReaches(lane, length, appear, kBandTopY));
        state.offScreen = toMicros(KeyMotion::timeDrawnTopReaches(lane, length, appear, 0.0));
        state.bodyGone = toMicros(KeyMotion::bodyEndMs(lane, length, appear));
    }
}

// Appends to m_keys and gives every chart entry a slot, even one that never falls, so with no keys
// added beforehand a key's index equals its place in the chart.
void PlaySession::begin(std::vector<PlayKey> chart, Options options) {
    m_begun = true;
    m_options = options;
    m_options.rate = clampRate(options.rate);
    m_missAfterUs = missAfterUs(m_options.rate);
    for (const PlayKey& key : chart) {
        KeyState state;
        state.key = key;
        if (key.fate == PlayKey::Fate::Falls && key.lane >= 1 && key.lane <= 4 &&
            (key.isTap() || key.isHold())) {
            // The moment from the chart's time: its spawn time, half a frame, then the fall to
            // the band's middle.
            const double spawn = key.time - kFallTimeMs - m_spawnOffsetMs;
            // The offset shifts spawn and lane start alike, and prepare() carries it on to the
            // moment, the miss and the hold times. An offset of 40 brings all of them 40 ms
            // earlier.
            prepare(state, spawn + kSpawnDelayMs, spawn);
            m_order.push_back(static_cast<int>(m_keys.size()));
            ++m_unfinished;
        } else {
            // Such a key gets no place in m_order and no count in m_unfinished, so it can never
            // hold up the end of the play.
            state.status = KeyState::Status::NoKey;
        }
        m_keys.push_back(state);
    }
    // Only the waiting part may be sorted, since entries before m_nextSpawn have already spawned.
    // The sort is stable, so keys of one chord stay in chart order.
    std::stable_sort(m_order.begin() + static_cast<std::ptrdiff_t>(m_nextSpawn), m_order.end(),
                     [this](int a, int b) { return m_keys[a].spawn < m_keys[b].spawn; });
}

// Only queues the key: it reaches the field when advanceTo() next runs to its spawn time. A key of
// no known type still gets an index, but never falls.
int PlaySession::addKey(PlayKey key, double appearMs) {
    key.fate = PlayKey::Fate::Falls;
    key.lane = std::clamp(key.lane, 1, 4);
    KeyState state;
    state.key = key;
    if (!key.isTap() && !key.isHold()) {
        state.status = KeyState::Status::NoKey;
        m_keys.push_back(state);
        return static_cast<int>(m_keys.size()) - 1;
    }
    prepare(state, appearMs, appearMs);
    const int index = static_cast<int>(m_keys.size());
    m_keys.push_back(state);
    // upper_bound puts the key behind waiting keys with the same spawn time and keeps the waiting
    // part sorted, which advanceTo() relies on when it looks at the first entry alone.
    auto at =
        std::upper_bound(m_order.begin() + static_cast<std::ptrdiff_t>(m_nextSpawn), m_order.end(),
                         index, [this](int a, int b) { return m_keys[a].spawn < m_keys[b].spawn; });
    m_order.insert(at, index);
    ++m_unfinished;
    return index;
}

void PlaySession::setSpawnOffset(int ms) {
    if (ms == m_spawnOffsetMs) {
        return;
    }
    m_spawnOffsetMs = ms;
    for (std::size_t i = m_nextSpawn; i < m_order.size(); ++i) {
        KeyState& state = m_keys[m_order[i]];
        // Counted from the key's chart time and not from its present spawn time, so repeated calls
        // don't add up: 100 and then 40 leaves the key 40 ms early, not 140.
        const double spawn = state.key.time - kFallTimeMs - ms;
        // A key whose new spawn time has passed appears now and falls from here.
        if (spawn + kSpawnDelayMs <= toMs(m_now)) {
            prepare(state, toMs(m_now), toMs(m_now));
        } else {
            // Here the spawn time may have passed while the lane start is still ahead: the key
            // then spawns now, but keeps its lane start and moment.
            prepare(state, spawn + kSpawnDelayMs, std::max(spawn, toMs(m_now)));
        }
    }
    std::stable_sort(m_order.begin() + static_cast<std::ptrdiff_t>(m_nextSpawn), m_order.end(),
                     [this](int a, int b) { return m_keys[a].spawn < m_keys[b].spawn; });
}

// Worked out from the step's number rather than by adding up a rounded step, so no error builds
// up: steps 1, 2 and 3 fall at 16667, 33334 and 50000 us.
Micros PlaySession::powerStepTime(std::int64_t step) const {
    // Step k is at k * 50000 / 3 us, rounded up to the microsecond.
    return (step * kPowerStepNumeratorUs + kPowerStepDenominator - 1) / kPowerStepDenominator;
}

// Runs one happening per pass and then looks again, because each can change what is due next: a
// miss may end the play, a spawn adds a key to miss. The result therefore depends on song times
// and not on how often or in what strides this is called.
void PlaySession::advanceTo(double songMs) {
    const Micros target = std::max(toMicros(songMs), m_now);
    while (!ended()) {
        // The earliest thing due: a key appearing, a key passing its last window, a hold tick,
        // a power step; in that order when they fall on the same microsecond.
        Micros at = kNever;
        int what = -1;
        int lane = 0;
        if (m_nextSpawn < m_order.size()) {
            at = m_keys[m_order[m_nextSpawn]].spawn;
            what = 0;
        }
        for (int l = 1; l <= 4; ++l) {
            // The front is enough, as a lane is sorted by moment and the miss follows the moment
            // by the window. The strict comparison lets an appearing key, or a lower lane, go
            // first on a tie.
            if (!m_falling[l].empty() && m_keys[m_falling[l].front()].miss < at) {
                at = m_keys[m_falling[l].front()].miss;
                what = 1;
                lane = l;
            }
        }
        for (int l = 1; l <= 4; ++l) {
            if (m_holds[l].key >= 0 && m_holds[l].nextTick < at) {
                at = m_holds[l].nextTick;
                what = 2;
                lane = l;
            }
        }
        if (powerIdle()) {
            // Steps that change nothing until the next other happening (or the target) are
            // passed over at once: a jump of the clock costs nothing.
            // Step k is at ceil(k * 50000 / 3) us: the first at or after t is the first after t
            // - 1.
            auto firstAfter = [](Micros t) -> std::int64_t {
                // For t = 16667 this gives 50001 / 50000 + 1 = 2, the step at 33334; for t = 16666
                // it gives 1, the step at 16667.
                return t < 0 ? 1
                             : std::max<std::int64_t>(
                                   1, t * kPowerStepDenominator / kPowerStepNumeratorUs + 1);
            };
            // Steps before a happening that is due, or up to the target when none is.
            const std::int64_t next = at <= target ? firstAfter(at - 1) : firstAfter(target);
            // Never moves back, or steps already run would drain the power twice.
            m_nextPowerStep = std::max(m_nextPowerStep, next);
        }
        const Micros power = powerStepTime(m_nextPowerStep);
        if (power < at) {
            at = power;
            what = 3;
        }
        if (what < 0 || at > target) {
            break;
        }
        // A key added with a spawn time already past is due before m_now; the clock stays where it
        // is.
        m_now = std::max(m_now, at);
        switch (what) {
        case 0:
            spawn(m_order[m_nextSpawn++]);
            break;
        case 1:
            miss(m_falling[lane].front(), at);
            break;
        case 2:
            tick(lane, at);
            break;
        default:
            ++m_nextPowerStep;
            powerStep(at);
            break;
        }
        // Checked after every happening, so that nothing due later runs once the play is decided.
        checkEnd(at);
    }
    // After the end the clock stays at the moment that decided the play.
    if (!ended()) {
        m_now = target;
    }
    // rules() lets a caller change the life directly, so it can have run out with nothing
    // happening in the loop.
    checkEnd(m_now);
}

void PlaySession::spawn(int index) {
    KeyState& state = m_keys[index];
    state.status = KeyState::Status::Falling;
    std::vector<int>& lane = m_falling[state.key.lane];
    // Oldest first by moment (keys added from outside the chart may come in between).
    auto at = std::upper_bound(lane.begin(), lane.end(), index, [this](int a, int b) {
        return m_keys[a].moment < m_keys[b].moment;
    });
    lane.insert(at, index);
    PlayEvent event;
    event.kind = PlayEvent::Kind::KeySpawned;
    // The key's own spawn time, which can lie before m_now for a key added late.
    event.at = state.spawn;
    event.key = index;
    event.lane = state.key.lane;
    emit(event);
}

void PlaySession::recordAt(Judgement judgement, Micros at, PlayRules::Source source, int key,
                           int lane) {
    (void)key;
    (void)lane;
    // Callers queue their own event before coming here, so a Lost that follows from this judgement
    // stands behind its cause.
    m_rules.record(judgement, at, source);
    if (judgement == Judgement::Miss) {
        checkEnd(at); // the tenth miss ends the play at once
    }
}

void PlaySession::miss(int index, Micros at) {
    KeyState& state = m_keys[index];
    // Makes a second call for the same key harmless: m_unfinished goes down once per key.
    if (state.status != KeyState::Status::Falling) {
        return;
    }
    const int lane = state.key.lane;
    // Erased by value, since missKey() may name a key that is not the lane's oldest.
    std::erase(m_falling[lane], index);
    state.status = KeyState::Status::Missed;
    state.judgement = Judgement::Miss;
    --m_unfinished;
    if (state.key.isHold()) {
        // The head fell through: its lane's finger counts as lifted.
        m_fingerIn[lane] = false;
    }
    PlayEvent event;
    event.kind = PlayEvent::Kind::KeyMissed;
    event.at = at;
    event.key = index;
    event.lane = lane;
    event.judgement = Judgement::Miss;
    emit(event);
    recordAt(Judgement::Miss, at, PlayRules::Source::Key, index, lane);
}

void PlaySession::missKey(int index) {
    if (index >= 0 && index < static_cast<int>(m_keys.size())) {
        miss(index, m_now);
        checkEnd(m_now);
    }
}

// Judges the hold from the body's position at the tick's own time, so a late call to advanceTo()
// doesn't alter the outcome.
void PlaySession::tick(int lane, Micros at) {
    Hold& hold = m_holds[lane];
    const KeyState& state = m_keys[hold.key];
    const bool bodyHeld = at < state.bodyGone;
    const double fraction = KeyMotion::fraction(toMs(state.appear), toMs(at));
    const double top = KeyMotion::drawnTopY(lane, state.key.holdLength, fraction);
    switch (PlayRules::holdStep(bodyHeld, m_fingerIn[lane], top, kBandTopY)) {
    case PlayRules::HoldStep::GoesOn: {
        // Counted from the planned tick, so the rhythm keeps its distance from the press.
        hold.nextTick += kHoldStepUs;
        PlayEvent event;
        event.kind = PlayEvent::Kind::HoldTick;
        event.at = at;
        event.key = hold.key;
        event.lane = lane;
        event.judgement = Judgement::Perfect;
        emit(event);
        recordAt(Judgement::Perfect, at, PlayRules::Source::HoldTick, event.key, lane);
        break;
    }
    case PlayRules::HoldStep::Ends:
        endHold(lane, false, at);
        break;
    case PlayRules::HoldStep::EndsWithMiss:
        endHold(lane, true, at);
        break;
    }
}

// Frees the lane for the next hold and settles the key's share of m_unfinished, which a held key
// keeps after its head was judged. The key is read before the slot is cleared.
void PlaySession::endHold(int lane, bool broken, Micros at) {
    const int key = m_holds[lane].key;
    m_holds[lane].key = -1;
    m_fingerIn[lane] = false;
    KeyState& state = m_keys[key];
    state.holdDone = true;
    state.broken = broken;
    --m_unfinished;
    PlayEvent event;
    event.kind = broken ? PlayEvent::Kind::HoldBroken : PlayEvent::Kind::HoldEnded;
    event.at = at;
    event.key = key;
    event.lane = lane;
    event.judgement = broken ? Judgement::Miss : Judgement::None;
    emit(event);
    if (broken) {
        recordAt(Judgement::Miss, at, PlayRules::Source::HoldBreak, key, lane);
    }
}

// advanceTo() skips steps while this is true, so it has to agree with what powerStep() would do.
// The power is cut to a whole number: 99.9 counts as 99 and is idle, 100.0 is not, and 0 matters
// only while the storm markers show.
bool PlaySession::powerIdle() const {
    if (m_rules.stormActive) {
        return false;
    }
    const int whole = static_cast<int>(std::clamp(m_rules.power, 0.0f, 100.0f));
    return whole != 100 && !(whole == 0 && m_stormMarkers);
}

void PlaySession::powerStep(Micros at) {
    m_rules.drainPower();
    const PlayRules::PowerStep step = m_rules.powerProgress(m_rules.power, m_stormMarkers);
    if (step.showStorm || step.showCalm) {
        // With neither flag set the markers stay as they are; showCalm alone switches them off.
        m_stormMarkers = step.showStorm;
        PlayEvent event;
        event.kind =
            step.showStorm ? PlayEvent::Kind::StormMarkersOn : PlayEvent::Kind::StormMarkersOff;
        event.at = at;
        emit(event);
    }
}

// May be called at any time and as often as wanted: the first test lets Won or Lost be queued only
// once. Life is looked at before the finished keys, so a last miss that uses up the life loses the
// play even though no key is left.
void PlaySession::checkEnd(Micros at) {
    if (ended()) {
        return;
    }
    // A life that has run out, however it got there, ends the play (or, with no fail, marks it).
    if (PlayRules::lifeRunsOut(static_cast<float>(m_rules.life))) {
        if (!m_options.noFail) {
            m_lost = true;
            PlayEvent event;
            event.kind = PlayEvent::Kind::Lost;
            event.at = at;
            emit(event);
            return;
        }
        // Latched: life won back later doesn't undo it, and the play is lost at its end.
        if (!m_lifeRanOut) {
            m_lifeRanOut = true;
            PlayEvent event;
            event.kind = PlayEvent::Kind::LifeRanOut;
            event.at = at;
            emit(event);
        }
    }
    // Both are needed: keys still falling or held when the song ends are played out first.
    if (!m_songEnded || m_unfinished > 0) {
        return;
    }
    PlayEvent event;
    event.at = at;
    if (m_lifeRanOut) {
        m_lost = true;
        event.kind = PlayEvent::Kind::Lost;
    } else {
        m_won = true;
        event.kind = PlayEvent::Kind::Won;
    }
    emit(event);
}

void PlaySession::press(int lane, double songMs) {
    input({toMicros(songMs), lane, LaneInput::Kind::Press});
}

void PlaySession::release(int lane, double songMs) {
    input({toMicros(songMs), lane, LaneInput::Kind::Release});
}

void PlaySession::leave(int lane, double songMs) {
    input({toMicros(songMs), lane, LaneInput::Kind::Leave});
}

void PlaySession::enter(int lane, double songMs) {
    input({toMicros(songMs), lane, LaneInput::Kind::Return});
}

void PlaySession::input(const LaneInput& given) {
    if (given.lane < 1 || given.lane > 4) {
        return;
    }
    // Whatever is due up to this instant comes first, so a press on the very microsecond of a
    // key's miss finds that key already gone.
    advanceTo(toMs(given.at));
    if (ended()) {
        return;
    }
    LaneInput in = given;
    in.at = m_now; // never before what the play has already run
    // Recorded even when it judges nothing; inputs for other lanes or after the end are not.
    m_inputs.push_back(in);
    const int lane = in.lane;
    switch (in.kind) {
    case LaneInput::Kind::Release:
    case LaneInput::Kind::Leave:
        // Only notes the finger; the hold itself is decided at its next tick. Leaving and
        // returning between two ticks costs nothing.
        if (holding(lane)) {
            m_fingerIn[lane] = false;
        }
        return;
    case LaneInput::Kind::Return:
        if (holding(lane)) {
            m_fingerIn[lane] = true;
        }
        return;
    case LaneInput::Kind::Press:
        break;
    }
    if (m_falling[lane].empty()) {
        return; // nothing to judge: the lane only shows pressed
    }
    // Set before judging, so even an unjudged press puts the finger back on a hold running in this
    // lane.
    m_fingerIn[lane] = true;
    const int index = m_falling[lane].front();
    KeyState& state = m_keys[index];
    // The windows in the player's real ms: at a rate, song ms run `rate` times as fast.
    const double offset = toMs(in.at - state.moment) / m_options.rate;
    const Judgement judgement = PlayRules::judge(offset);
    PlayEvent event;
    event.at = in.at;
    event.key = index;
    event.lane = lane;
    if (judgement == Judgement::None) {
        event.kind = PlayEvent::Kind::PressUnjudged;
        emit(event);
        return;
    }
    std::erase(m_falling[lane], index);
    state.status = KeyState::Status::Judged;
    state.judgement = judgement;
    state.offsetMs = offset;
    event.kind = PlayEvent::Kind::KeyJudged;
    event.judgement = judgement;
    event.offsetMs = offset;
    emit(event);
    recordAt(judgement, in.at, PlayRules::Source::Key, index, lane);
    // A hold whose body has already ended its move is finished with its head, like a tap.
    if (state.key.isHold() && in.at < state.bodyGone && !ended()) {
        if (holding(lane)) {
            // Must come before the slot is overwritten, or the old hold would never leave
            // m_unfinished. It ends without a miss, and clears the finger flag that is set again
            // below.
            endHold(lane, false, in.at); // a new hold takes the lane's step
        }
        // The first tick comes one full step after the press, as the head has already scored.
        m_holds[lane] = {index, in.at + kHoldStepUs};
        state.held = true;
        state.holdDone = false;
        m_fingerIn[lane] = true;
        PlayEvent started = event;
        started.kind = PlayEvent::Kind::HoldStarted;
        started.judgement = Judgement::None;
        emit(started);
    } else {
        --m_unfinished;
    }
    checkEnd(in.at);
}

void PlaySession::songEnded(double songMs) {
    advanceTo(songMs);
    // Tested after advancing, which may itself have ended the play. A second call only moves the
    // clock.
    if (m_songEnded || ended()) {
        return;
    }
    m_songEnded = true;
    m_songEnd = m_now;
    // Keys the song ended before showing are missed now, in chart order.
    const std::size_t waiting = m_order.size() - m_nextSpawn;
    if (waiting > 0 && !ended()) {
        PlayEvent early;
        early.kind = PlayEvent::Kind::SongEndedEarly;
        early.at = m_now;
        // For this event key is the number of keys never shown, not an index.
        early.key = static_cast<int>(waiting);
        emit(early);
    }
    // The full count, even if the misses below end the play before the last of them.
    m_neverShown = static_cast<int>(waiting);
    while (m_nextSpawn < m_order.size() && !ended()) {
        const int index = m_order[m_nextSpawn++];
        KeyState& state = m_keys[index];
        // miss() acts on falling keys alone, so the key is put on the field for an instant,
        // without a KeySpawned event.
        state.status = KeyState::Status::Falling;
        m_falling[state.key.lane].push_back(index);
        miss(index, m_now);
    }
    // With no key waiting, falling or held, this is where the play is won.
    checkEnd(m_now);
}

// Has no key behind it, so m_unfinished is untouched; a miss can still end the play.
void PlaySession::record(Judgement judgement) {
    if (judgement == Judgement::None) {
        return;
    }
    PlayEvent event;
    event.kind = PlayEvent::Kind::Recorded;
    event.at = m_now;
    event.judgement = judgement;
    emit(event);
    recordAt(judgement, m_now, PlayRules::Source::Other, -1, 0);
}

// The front key may still be too early for any window; a press then finds it and goes unjudged.
int PlaySession::oldestJudgeable(int lane) const {
    return lane >= 1 && lane <= 4 && !m_falling[lane].empty() ? m_falling[lane].front() : -1;
}

// Looks through judged and missed keys too, because a hold's body goes on occupying the lane after
// its head is done. Positions are taken at ms, but each status is the one of now.
bool PlaySession::laneFree(int lane, double ms) const {
    for (const KeyState& state : m_keys) {
        if (state.key.lane != lane || state.status == KeyState::Status::Waiting ||
            state.status == KeyState::Status::NoKey) {
            continue;
        }
        const double fraction = KeyMotion::fraction(toMs(state.appear), ms);
        const double y = KeyMotion::y(fraction);
        if (state.status == KeyState::Status::Falling && y > kBusyLimitY) {
            return false;
        }
        if (state.key.isHold() && toMicros(ms) < state.bodyGone &&
            y + state.key.holdLength > kBusyLimitY) {
            return false;
        }
    }
    return true;
}

// The swap empties m_events while handing it over, so each event is delivered once.
std::vector<PlayEvent> PlaySession::takeEvents() {
    std::vector<PlayEvent> out;
    out.swap(m_events);
    return out;
}

} // namespace play
