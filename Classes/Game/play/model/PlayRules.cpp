// The rules of one play.
#include "Classes/Game/play/model/PlayRules.h"

#include <algorithm>
#include <cstdint>

// Turns timing offsets into judgements, and judgements into score, power, life, streaks and a
// running hash. record applies each judgement to the counters, from which the accuracy and grade
// are worked out. stormActive ties power to scoring: powerProgress switches it on at full power
// and off at zero, and while it is on record pays more points but adds no power, and drainPower
// lowers the power.
Judgement judgementOfCode(int code) {
    return code >= 1 && code <= 4 ? static_cast<Judgement>(code) : Judgement::None;
}

Judgement PlayRules::judge(double offsetMs) {
    if (offsetMs >= -play::kPerfectWindowMs && offsetMs <= play::kPerfectWindowMs) {
        return Judgement::Perfect;
    }
    if (offsetMs >= -play::kNiceWindowMs && offsetMs <= play::kNiceWindowMs) {
        return Judgement::Nice;
    }
    // Great exists on the early side only; an offset later than the nice window gives None.
    if (offsetMs >= -play::kGreatEarlyMs && offsetMs < -play::kNiceWindowMs) {
        return Judgement::Great;
    }
    return Judgement::None;
}

void PlayRules::record(Judgement judgement, play::Micros at, Source source) {
    switch (judgement) {
    case Judgement::None:
        return;
    case Judgement::Perfect:
        ++perfectCount;
        ++perfectStreak;
        score += stormActive ? 300 : 150;
        if (!stormActive) {
            power = power + 0.3;
        }
        break;
    case Judgement::Nice:
        ++niceCount;
        ++niceStreak;
        if (stormActive) {
            score += 200;
        } else {
            power = power + 0.2;
        }
        break;
    case Judgement::Great:
        ++greatCount;
        ++greatStreak;
        if (stormActive) {
            score += 100;
        } else {
            power = power + 0.1;
        }
        break;
    case Judgement::Miss:
        ++missCount;
        // Only a miss ends these streaks. A hit leaves the other two alone, so perfect, nice,
        // perfect makes a perfect streak of 2.
        perfectStreak = 0;
        niceStreak = 0;
        greatStreak = 0;
        life = std::max(life - 10, 0);
        break;
    }
    switch (source) {
    case Source::Key:
        (judgement == Judgement::Perfect ? keys.perfect
         : judgement == Judgement::Nice  ? keys.nice
         : judgement == Judgement::Great ? keys.great
                                         : keys.miss)++;
        break;
    case Source::HoldTick:
        ++holdTicks;
        break;
    case Source::HoldBreak:
        ++holdBreaks;
        break;
    case Source::Other:
        break;
    }
    // The results' streak counts key hits; a tick of a held hold is not one more key.
    if (judgement == Judgement::Miss) {
        m_keyStreak = 0;
    } else if (source != Source::HoldTick) {
        longestStreak = std::max(longestStreak, ++m_keyStreak);
    }
    // The score goes in as it stands after this judgement. Order and byte widths are part of the
    // hash, so changing either gives the same play another hash.
    fold(static_cast<std::uint64_t>(at), 8);
    fold(static_cast<std::uint64_t>(codeOf(judgement)), 1);
    fold(static_cast<std::uint32_t>(score), 4);
}

int PlayRules::streak(Judgement judgement) const {
    switch (judgement) {
    case Judgement::Perfect:
        return perfectStreak;
    case Judgement::Nice:
        return niceStreak;
    case Judgement::Great:
        return greatStreak;
    default:
        return 0;
    }
}

int PlayRules::accuracyHundredths(int perfect, int nice, int great, int miss) {
    const std::int64_t judged = std::int64_t(perfect) + nice + great + miss;
    // With nothing judged the accuracy is 100.00, which also avoids dividing by zero.
    if (judged <= 0) {
        return 10000;
    }
    const std::int64_t points = 3 * std::int64_t(perfect) + 2 * std::int64_t(nice) + great;
    // Rounded half up, in whole numbers so equal counts give equal text on every host.
    return static_cast<int>((points * 10000 * 2 + 3 * judged) / (2 * 3 * judged));
}

double PlayRules::accuracy(int perfect, int nice, int great, int miss) {
    return double(accuracyHundredths(perfect, nice, great, miss)) / 100.0;
}

int PlayRules::grade(int perfect, int nice, int great, int miss) {
    // Tests the counts, not the accuracy, because one nice among 99999 perfects rounds to 100.00
    // and must still stay below rank 6.
    if (nice <= 0 && great <= 0 && miss <= 0) {
        return 6;
    }
    // The lowest accuracy (hundredths) of each rank from S S down to C.
    constexpr int kFloors[] = {9900, 9500, 9000, 8000, 7000};
    const int hundredths = accuracyHundredths(perfect, nice, great, miss);
    int rank = 5;
    // 9200 fails the floors 9900 and 9500, lowering the rank from 5 to 3, and passes 9000, so it
    // returns 3.
    for (int floor : kFloors) {
        if (hundredths >= floor) {
            return rank;
        }
        --rank;
    }
    return 0;
}

double PlayRules::keyAccuracy() const {
    // A broken hold weighs as one more miss; hold ticks are left out.
    return accuracy(keys.perfect, keys.nice, keys.great, keys.miss + holdBreaks);
}

int PlayRules::keyGrade() const {
    return grade(keys.perfect, keys.nice, keys.great, keys.miss + holdBreaks);
}

void PlayRules::drainPower() {
    if (stormActive) {
        power = static_cast<float>(static_cast<double>(power) - 0.1);
    }
}

float PlayRules::lifeShown(float value) {
    return value < 0 ? 0.0f : value;
}

bool PlayRules::lifeRunsOut(float value) {
    return lifeShown(value) < 0.0001f;
}

PlayRules::PowerStep PlayRules::powerProgress(float value, bool stormMarkersShown) {
    PowerStep step;
    step.shown = std::clamp(value, 0.0f, 100.0f);
    // Runs before the switch below, so a storm is counted on the call after power fills. The
    // markers must be showing by the next call, or the same storm is counted again.
    if (stormActive && !stormMarkersShown) {
        step.showStorm = true;
        ++stormCount;
    }
    // Truncation means 99.9 does not start a storm, while anything under 1 ends it.
    const int whole = static_cast<int>(step.shown);
    if (whole == 100) {
        stormActive = true;
        return step;
    }
    if (whole == 0) {
        step.showCalm = !stormActive && stormMarkersShown;
        stormActive = false;
    }
    return step;
}

PlayRules::HoldStep PlayRules::holdStep(bool bodyHeld, bool fingerInLane, double drawnTopY,
                                        double bandTop) {
    if (bodyHeld && fingerInLane && drawnTopY > 0) {
        return HoldStep::GoesOn;
    }
    // A held body that stops with its top still above the band costs a miss; with the top at the
    // band's top or lower, it simply ends.
    return bodyHeld && drawnTopY > bandTop ? HoldStep::EndsWithMiss : HoldStep::Ends;
}

void PlayRules::fold(std::uint64_t value, int bytes) {
    constexpr std::uint64_t kFnvPrime = 1099511628211ull;
    for (int i = 0; i < bytes; ++i) {
        // Takes the low byte first by shifting, so the hash does not depend on the host's byte
        // order.
        m_hash ^= (value >> (8 * i)) & 0xffu;
        m_hash *= kFnvPrime;
    }
}
