// Actions that happen at once.
#include "engine/core/actions/ActionInstant.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    update(1.0f);
}

void ActionInstant::update(float) {
    if (!m_done) {
        m_done = true;
        execute();
    }
}

} // namespace engine
