// Rotate to an angle.
#include "engine/core/actions/RotateTo.h"

#include "engine/core/nodes/Node.h"

namespace engine {

RotateTo* RotateTo::create(float duration, float degrees) {
    return createAndInit<RotateTo>(duration, degrees);
}

bool RotateTo::init(float duration, float degrees) {
    m_end = degrees;
    return initWithDuration(duration);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

void RotateTo::update(float t) {
    if (Node* target = getTarget()) {
        target->setRotation(m_start + (m_end - m_start) * t);
    }
}

} // namespace engine
