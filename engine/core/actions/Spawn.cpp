// Actions together.
#include "engine/core/actions/Spawn.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

Spawn* Spawn::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    return createAndInit<Spawn>(actions);
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0.0f;
    for (FiniteTimeAction* a : actions) {
        if (a == nullptr) {
            continue;
        }
        m_actions.emplace_back(a);
        longest = std::max(longest, a->getDuration());
    }
    if (m_actions.empty()) {
        logError("Spawn: no action given");
        return false;
    }
    m_finished.assign(m_actions.size(), 0);
    return initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(m_finished.begin(), m_finished.end(), 0);
    for (auto& a : m_actions) {
        a->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        if (!m_finished[i]) {
            m_finished[i] = 1;
            m_actions[i]->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (getTarget() == nullptr) {
        return;
    }
    const double time = static_cast<double>(t) * getDuration();
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        if (m_finished[i]) {
            continue;
        }
        FiniteTimeAction* part = m_actions[i].get();
        const double duration = part->getDuration();
        if (t >= 1.0f || time + TIME_EPSILON >= duration) {
            m_finished[i] = 1;
            part->update(1.0f);
            if (getTarget() == nullptr) {
                return; // a callback stopped this spawn
            }
            part->stop();
        } else {
            part->update(static_cast<float>(time / duration));
            if (getTarget() == nullptr) {
                return;
            }
        }
    }
}

} // namespace engine
