// Sine ease-out.
#include "engine/core/actions/EaseSineOut.h"

#include <cmath>
#include <numbers>

namespace engine {

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    return createAndInit<EaseSineOut>(action);
}

float EaseSineOut::ease(float t) const {
    return std::sin(t * std::numbers::pi_v<float> * 0.5f);
}

} // namespace engine
