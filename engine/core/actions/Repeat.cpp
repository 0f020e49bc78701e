// An action a number of times.
#include "engine/core/actions/Repeat.h"

#include "engine/base/Log.h"

namespace engine {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return createAndInit<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (action == nullptr || times == 0) {
        logError("Repeat: needs an action and at least one round");
        return false;
    }
    m_inner = action;
    m_times = times;
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_round = 0;
    m_inner->startWithTarget(target);
}

void Repeat::stop() {
    if (m_round < m_times) {
        m_inner->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(float t) {
    Node* target = getTarget();
    if (target == nullptr) {
        return;
    }
    const double round = m_inner->getDuration();
    const double time = static_cast<double>(t) * getDuration();
    while (m_round < m_times) {
        const double end = round * (m_round + 1);
        if (t >= 1.0f || time + TIME_EPSILON >= end) {
            m_inner->update(1.0f);
            if (getTarget() == nullptr) {
                return;
            }
            m_inner->stop();
            ++m_round;
            if (m_round < m_times) {
                m_inner->startWithTarget(target);
            }
            continue;
        }
        m_inner->update(static_cast<float>((time - round * m_round) / round));
        return;
    }
}

} // namespace engine
