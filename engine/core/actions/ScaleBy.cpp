// Scale by a factor.
#include "engine/core/actions/ScaleBy.h"

#include "engine/core/nodes/Node.h"

namespace engine {

ScaleBy* ScaleBy::create(float duration, float factor) {
    return createAndInit<ScaleBy>(duration, factor, factor);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    return createAndInit<ScaleBy>(duration, factorX, factorY);
}

bool ScaleBy::init(float duration, float factorX, float factorY) {
    m_factorX = factorX;
    m_factorY = factorY;
    return initWithDuration(duration);
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleBy::update(float t) {
    if (Node* target = getTarget()) {
        const float endX = m_startX * m_factorX;
        const float endY = m_startY * m_factorY;
        target->setScale(m_startX + (endX - m_startX) * t, m_startY + (endY - m_startY) * t);
    }
}

} // namespace engine
