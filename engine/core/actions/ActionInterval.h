// An action that runs over its duration: step(dt) accumulates time and calls update(t) with
// t = elapsed / duration clamped to 1. A duration-0 action completes on its first step.
#pragma once

#include "engine/core/actions/FiniteTimeAction.h"

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;

    // Seconds since start.
    double getElapsed() const { return m_elapsed; }
    // Time given by the last step beyond the duration (0 while running).
    double getLeftover() const;

    // Time slack when comparing accumulated frame times with durations.
    static constexpr double TIME_EPSILON = 1e-6;

protected:
    ActionInterval() = default;
    bool initWithDuration(float seconds);

private:
    double m_elapsed = 0.0;
};

} // namespace engine
