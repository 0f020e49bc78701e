// Move to a point.
#include "engine/core/actions/MoveTo.h"

#include "engine/core/nodes/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createAndInit<MoveTo>(duration, position);
}

bool MoveTo::init(float duration, const Vec2& position) {
    m_end = position;
    return initWithDuration(duration);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void MoveTo::update(float t) {
    if (Node* target = getTarget()) {
        target->setPosition(m_start + (m_end - m_start) * t);
    }
}

} // namespace engine
