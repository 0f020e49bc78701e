// Scoring a play from its inputs.
#include "Classes/Game/play/PlayRescore.h"

#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_Random.h"

#include <algorithm>
#include <memory>

// Turns a setup and a list of timed inputs into a scored summary without drawing anything.
// playKeysOf makes play keys with lanes from the chart, rescorePlay runs them and the inputs
// through a PlaySession, and summaryOf copies the session's results and detail into the record.
// The lane draw uses a shared random state, so the setup's seed has to be set before the draw, and
// the earlier state can only be put back after it.
std::vector<play::PlayKey> playKeysOf(const PlaySetup& setup, bool restoreState,
                                      std::uint64_t* seedUsed, int spawnOffsetMs) {
    std::vector<play::PlayKey> keys;
    if (!setup.chart) {
        return keys;
    }
    keys.reserve(setup.chart->size());
    for (const MusicTimeKey& entry : *setup.chart) {
        play::PlayKey key;
        key.time = entry.time;
        key.keyType = entry.keyType;
        key.holdLength = entry.holdLength;
        keys.push_back(key);
    }
    const std::uint64_t before = Lumo_Random::state();
    if (setup.seed) {
        Lumo_Random::setState(*setup.seed);
    }
    // Read after the optional set, so the caller gets the state that precedes the first draw,
    // whether or not the setup had a seed.
    const std::uint64_t seed = Lumo_Random::state();
    if (seedUsed) {
        *seedUsed = seed;
    }
    // Recorded lanes count only when there is exactly one per chart entry; with any other length
    // they are ignored and lanes are drawn.
    if (setup.lanes && setup.lanes->size() == keys.size()) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int lane = (*setup.lanes)[i];
            // A lane outside 1..4 becomes 0 and its key Dropped. The record holds no fate, so an
            // entry once passed over also comes back as Dropped.
            keys[i].lane = lane >= 1 && lane <= 4 ? lane : 0;
            keys[i].fate = keys[i].lane == 0                     ? play::PlayKey::Fate::Dropped
                           : keys[i].isTap() || keys[i].isHold() ? play::PlayKey::Fate::Falls
                                                                 : play::PlayKey::Fate::NoKey;
        }
    } else {
        Lumo_Random* random = Lumo_Random::getInstance();
        play::drawLanes(
            keys, [random] { return random ? random->random(1, 4) : 1; }, spawnOffsetMs);
    }
    if (restoreState) {
        Lumo_Random::setState(before);
    }
    return keys;
}

PlaySummary summaryOf(const play::PlaySession& session, const SongId& song, bool won,
                      const PlaySetup& setup, std::uint64_t seed, std::optional<double> songEndMs) {
    const PlayRules& rules = session.rules();
    PlaySummary play;
    play.song = song;
    if (play.song.isBuiltin() && play.song.builtinIndex < MusicCatalogue::kBuiltinSongCount) {
        play.title = MusicCatalogue::kBuiltinTitles[std::size_t(play.song.builtinIndex)];
    }
    play.score = std::max(rules.score, 0);
    play.perfect = rules.perfectCount;
    play.nice = rules.niceCount;
    play.great = rules.greatCount;
    play.miss = rules.missCount;
    play.storms = rules.stormCount;
    play.longestStreak = rules.longestStreak;
    play.accuracy = rules.keyAccuracy();
    play.won = won;
    play.grade = won ? rules.keyGrade() : -1;
    play.keyCounts = {rules.keys.perfect, rules.keys.nice, rules.keys.great, rules.keys.miss};
    play.holdTicks = rules.holdTicks;
    play.holdBreaks = rules.holdBreaks;
    play.neverShown = session.neverShown();
    play.hash = rules.hash();
    play.rate = session.options().rate;
    auto detail = std::make_shared<PlayDetail>();
    detail->setup = setup;
    detail->seed = seed;
    detail->songEndMs = songEndMs;
    // The detail holds its own copies, so a replay can still use them after the session, a local
    // in rescorePlay, is gone.
    detail->keys = session.keys();
    detail->inputs = session.inputs();
    play.detail = std::move(detail);
    return play;
}

PlaySummary rescorePlay(const PlaySetup& setup, const std::vector<play::LaneInput>& inputs,
                        double songEndMs) {
    std::uint64_t seed = 0;
    play::PlaySession session;
    play::PlaySession::Options options;
    options.noFail = setup.noFail ? *setup.noFail : GameSettings::noFail();
    options.rate = GameSettings::clampRate(setup.rate);
    // Restoring the random state keeps a rescore from shifting the lanes of later plays; the call
    // also fills `seed` for summaryOf.
    session.begin(playKeysOf(setup, true, &seed), options);
    const play::Micros end = play::toMicros(songEndMs);
    bool endTold = false;
    for (const play::LaneInput& in : inputs) {
        // The end goes in before the first input later than it, keeping events in time order. An
        // input exactly at the end still comes first.
        if (!endTold && in.at > end) {
            session.songEnded(songEndMs);
            endTold = true;
        }
        session.input(in);
    }
    if (!endTold) {
        session.songEnded(songEndMs);
    }
    // Then on until every key is done: the last moment, its holds and the windows after it.
    double last = std::max(songEndMs, play::toMs(session.now()));
    for (const auto& key : session.keys()) {
        last = std::max(last, play::toMs(std::max(key.miss, key.bodyGone)));
    }
    // With the song's end at 60000 ms and the last body gone at 61200 ms, the session runs to
    // 62200 ms.
    session.advanceTo(last + 1000.0);

    SongId song;
    // A device song gets -1, as the setup's own index is 0 by default and would name a built-in
    // song.
    song.builtinIndex = setup.isBuiltin() ? setup.builtinIndex : -1;
    song.path = setup.songURL();
    PlaySummary play =
        summaryOf(session, song, session.won(), setup, seed,
                  session.songHasEnded() ? std::optional<double>(songEndMs) : std::nullopt);
    play.chartSize = static_cast<int>(setup.chart ? setup.chart->size() : 0);
    play.level = setup.level;
    // Set from life having run out, not from the option itself.
    play.noFail = session.lifeRanOut();
    return play;
}
