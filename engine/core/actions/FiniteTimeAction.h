// An action with a duration in seconds.
#pragma once

#include "engine/core/actions/Action.h"

namespace engine {

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }

protected:
    FiniteTimeAction() = default;
    // Negative durations are taken as 0.
    void setDuration(float seconds) { m_duration = seconds > 0.0f ? seconds : 0.0f; }

private:
    float m_duration = 0.0f;
};

} // namespace engine
