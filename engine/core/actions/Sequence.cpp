// Actions one after another.
#include "engine/core/actions/Sequence.h"

#include "engine/base/Log.h"

namespace engine {

Sequence* Sequence::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    return createAndInit<Sequence>(actions);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    double total = 0.0;
    for (FiniteTimeAction* a : actions) {
        if (a == nullptr) {
            continue;
        }
        m_actions.emplace_back(a);
        m_starts.push_back(total);
        total += a->getDuration();
    }
    if (m_actions.empty()) {
        logError("Sequence: no action given");
        return false;
    }
    return initWithDuration(static_cast<float>(total));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
}

void Sequence::stop() {
    if (m_currentStarted && m_current < m_actions.size()) {
        m_actions[m_current]->stop();
    }
    m_currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    Node* target = getTarget();
    if (target == nullptr) {
        return;
    }
    const double time = static_cast<double>(t) * getDuration();
    // Finish every part whose end has been reached (handing the rest of the time on), then
    // move the part that is under way.
    while (m_current < m_actions.size()) {
        FiniteTimeAction* part = m_actions[m_current].get();
        if (!m_currentStarted) {
            part->startWithTarget(target);
            m_currentStarted = true;
        }
        const double start = m_starts[m_current];
        const double duration = part->getDuration();
        if (t >= 1.0f || time + TIME_EPSILON >= start + duration) {
            part->update(1.0f);
            if (getTarget() == nullptr) {
                return; // a callback stopped this sequence
            }
            part->stop();
            m_currentStarted = false;
            ++m_current;
            continue;
        }
        part->update(static_cast<float>((time - start) / duration));
        return;
    }
}

} // namespace engine
