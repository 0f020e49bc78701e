// Move by an offset.
#include "engine/core/actions/MoveBy.h"

#include "engine/core/nodes/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return createAndInit<MoveBy>(duration, delta);
}

bool MoveBy::init(float duration, const Vec2& delta) {
    m_delta = delta;
    return initWithDuration(duration);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void MoveBy::update(float t) {
    if (Node* target = getTarget()) {
        target->setPosition(m_start + m_delta * t);
    }
}

} // namespace engine
