// Easing wrappers.
#include "engine/core/actions/ActionEase.h"

#include "engine/base/Log.h"

namespace engine {

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        logError("ease action: no inner action given");
        return false;
    }
    m_inner = action;
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    if (getTarget() != nullptr) {
        m_inner->update(ease(t));
    }
}

} // namespace engine
