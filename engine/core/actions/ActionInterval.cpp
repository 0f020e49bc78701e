// Actions that run over a duration.
#include "engine/core/actions/ActionInterval.h"

#include <algorithm>

namespace engine {

bool ActionInterval::initWithDuration(float seconds) {
    setDuration(seconds);
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0;
}

void ActionInterval::step(float dt) {
    m_elapsed += std::max(0.0f, dt);
    const double duration = getDuration();
    float t = 1.0f;
    if (!isDone()) {
        t = static_cast<float>(std::min(1.0, m_elapsed / duration));
    }
    update(t);
}

bool ActionInterval::isDone() const {
    return m_elapsed + TIME_EPSILON >= getDuration();
}

double ActionInterval::getLeftover() const {
    return std::max(0.0, m_elapsed - static_cast<double>(getDuration()));
}

} // namespace engine
