// The lane draw on song time.
#include "Classes/Game/play/model/PlayChart.h"

#include "Classes/Game/play/model/KeyMotion.h"
#include "Classes/Game/play/model/PlayTiming.h"

namespace play {

namespace {

// A key appears at its lane start half a frame after its spawn time (the play's spawn delay).
double appearOf(const PlayKey& key, int spawnOffsetMs) {
    return key.time - kFallTimeMs - spawnOffsetMs + kSpawnDelayMs;
}

double spawnOf(const PlayKey& key, int spawnOffsetMs) {
    return key.time - kFallTimeMs - spawnOffsetMs;
}

bool blocks(const PlayKey& key, int lane, double ms, int spawnOffsetMs) {
    if (key.fate != PlayKey::Fate::Falls || key.lane != lane) {
        return false;
    }
    const double fraction = KeyMotion::fraction(appearOf(key, spawnOffsetMs), ms);
    const double y = KeyMotion::y(fraction);
    if (y > kBusyLimitY) {
        return true;
    }
    if (key.isHold()) {
        // The body: its lower end moves with the head until its move ends.
        const double end = KeyMotion::bodyEndMs(lane, key.holdLength, appearOf(key, spawnOffsetMs));
        return ms < end && y + key.holdLength > kBusyLimitY;
    }
    return false;
}

} // namespace

bool laneFreeAt(const std::vector<PlayKey>& chart, std::size_t before, int lane, double ms,
                int spawnOffsetMs) {
    for (std::size_t i = 0; i < before && i < chart.size(); ++i) {
        if (blocks(chart[i], lane, ms, spawnOffsetMs)) {
            return false;
        }
    }
    return true;
}

void drawLanes(std::vector<PlayKey>& chart, const std::function<int()>& draw, int spawnOffsetMs) {
    // Keys whose bodies could still block: only recent entries matter, so the scan starts at the
    // first entry that can still be on screen.
    std::size_t firstLive = 0;
    for (std::size_t i = 0; i < chart.size(); ++i) {
        PlayKey& key = chart[i];
        const double spawn = spawnOf(key, spawnOffsetMs);
        if (!(static_cast<float>(key.time) - static_cast<float>(kFallTimeMs) -
                  static_cast<float>(spawnOffsetMs) >
              0.0f)) {
            key.fate = PlayKey::Fate::PassedOver;
            key.lane = 0;
            continue;
        }
        while (firstLive < i) {
            const PlayKey& old = chart[firstLive];
            const double appear = appearOf(old, spawnOffsetMs);
            const double gone = old.fate == PlayKey::Fate::Falls && old.isHold()
                                    ? KeyMotion::bodyEndMs(old.lane, old.holdLength, appear)
                                    : appear + kFallTimeMs;
            if (gone > spawn) {
                break;
            }
            ++firstLive;
        }
        bool free[5] = {false, true, true, true, true};
        for (std::size_t k = firstLive; k < i; ++k) {
            for (int lane = 1; lane <= 4; ++lane) {
                if (free[lane] && blocks(chart[k], lane, spawn, spawnOffsetMs)) {
                    free[lane] = false;
                }
            }
        }
        int lane = draw();
        if (lane < 1 || lane > 4 || !free[lane]) {
            lane = 0;
            for (int candidate = 1; candidate <= 4; ++candidate) {
                if (free[candidate]) {
                    lane = candidate;
                    break;
                }
            }
        }
        if (lane == 0) {
            key.fate = PlayKey::Fate::Dropped;
            key.lane = 0;
            continue;
        }
        key.lane = lane;
        key.fate = key.isTap() || key.isHold() ? PlayKey::Fate::Falls : PlayKey::Fate::NoKey;
    }
}

} // namespace play
