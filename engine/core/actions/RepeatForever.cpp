// An action forever.
#include "engine/core/actions/RepeatForever.h"

#include "engine/base/Log.h"

namespace engine {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return createAndInit<RepeatForever>(action);
}

bool RepeatForever::init(ActionInterval* action) {
    if (action == nullptr) {
        logError("RepeatForever: no action given");
        return false;
    }
    m_inner = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    m_inner->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    m_inner->step(dt);
    while (getTarget() != nullptr && m_inner->isDone()) {
        const double leftover = m_inner->getLeftover();
        m_inner->stop();
        m_inner->startWithTarget(getTarget());
        if (m_inner->getDuration() <= 0.0f || leftover <= ActionInterval::TIME_EPSILON) {
            break; // a zero-length round runs once per step
        }
        m_inner->step(static_cast<float>(leftover));
    }
}

void RepeatForever::update(float t) {
    if (getTarget() != nullptr) {
        m_inner->update(t);
    }
}

} // namespace engine
