// Rotate by an angle.
#include "engine/core/actions/RotateBy.h"

#include "engine/core/nodes/Node.h"

namespace engine {

RotateBy* RotateBy::create(float duration, float degrees) {
    return createAndInit<RotateBy>(duration, degrees);
}

bool RotateBy::init(float duration, float degrees) {
    m_delta = degrees;
    return initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

void RotateBy::update(float t) {
    if (Node* target = getTarget()) {
        target->setRotation(m_start + m_delta * t);
    }
}

} // namespace engine
