// Everything a finished play was: its setup with the chart it played, the lane draw's seed, each
// key with its lane and what became of it, and the inputs, each at its song time. A replay is
// made of it.
#pragma once

#include "Classes/Game/play/PlaySetup.h"
#include "Classes/Game/play/model/PlaySession.h"

#include <cstdint>
#include <optional>
#include <vector>

struct PlayDetail {
    PlaySetup setup; // its chart is the one played
    std::uint64_t seed = 0;
    // When the song ended, song ms; none when the play ended first.
    std::optional<double> songEndMs;
    std::vector<play::PlaySession::KeyState> keys;
    std::vector<play::LaneInput> inputs;
};
