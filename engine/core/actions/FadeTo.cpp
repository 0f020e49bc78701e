// Fade to an opacity.
#include "engine/core/actions/FadeTo.h"

#include "engine/core/nodes/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createAndInit<FadeTo>(duration, opacity);
}

bool FadeTo::init(float duration, uint8_t opacity) {
    m_end = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getOpacity();
}

void FadeTo::update(float t) {
    if (Node* target = getTarget()) {
        const float v = std::clamp(m_start + (m_end - m_start) * t, 0.0f, 255.0f);
        target->setOpacity(static_cast<uint8_t>(std::lround(v)));
    }
}

} // namespace engine
