// Rate ease-out.
#include "engine/core/actions/EaseOut.h"

#include "engine/base/Log.h"

#include <cmath>

namespace engine {

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return createAndInit<EaseOut>(action, rate);
}

bool EaseOut::init(ActionInterval* action, float rate) {
    if (!(rate > 0.0f)) {
        logError("EaseOut: the rate must be positive, got %f", static_cast<double>(rate));
        return false;
    }
    m_rate = rate;
    return initWithAction(action);
}

float EaseOut::ease(float t) const {
    return std::pow(t, 1.0f / m_rate);
}

} // namespace engine
