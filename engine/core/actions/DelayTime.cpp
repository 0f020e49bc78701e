// Wait.
#include "engine/core/actions/DelayTime.h"

namespace engine {

DelayTime* DelayTime::create(float duration) {
    return createAndInit<DelayTime>(duration);
}

bool DelayTime::init(float duration) {
    return initWithDuration(duration);
}

void DelayTime::update(float) {}

} // namespace engine
