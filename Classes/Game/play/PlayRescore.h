// A play scored from its inputs alone, without drawing: the chart and its lanes, the session fed
// the inputs at their song times and told when the song ended. What the drawn play field gives
// for the same inputs, judgement for judgement.
#pragma once

#include "Classes/Game/play/PlaySetup.h"
#include "Classes/Game/play/model/PlaySession.h"
#include "Classes/Game/record/PlayHistory.h"

#include <cstdint>
#include <optional>
#include <vector>

// The play's keys: `setup`'s chart with its recorded lanes, or with lanes drawn from its seed
// (or from lrand48's state now when it has none), the draws going on from that state as a play's
// do; with `restoreState` lrand48's state is put back afterwards.
std::vector<play::PlayKey> playKeysOf(const PlaySetup& setup, bool restoreState,
                                      std::uint64_t* seedUsed = nullptr, int spawnOffsetMs = 0);

// The record of `session`'s play of `song`: its counts, accuracy, grade (a won play's; -1 else),
// judgement hash and rate, with the detail a replay needs (`setup`, whose chart is the one played,
// `seed`, the keys and inputs, and the song's end when it came). The caller sets the rest.
PlaySummary summaryOf(const play::PlaySession& session, const SongId& song, bool won,
                      const PlaySetup& setup, std::uint64_t seed, std::optional<double> songEndMs);

// Scores `inputs` (in time order) against `setup`'s chart (it must have one); the song ends at
// `songEndMs`. The summary carries the detail of the play; nothing is saved.
PlaySummary rescorePlay(const PlaySetup& setup, const std::vector<play::LaneInput>& inputs,
                        double songEndMs);
