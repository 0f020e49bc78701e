// Fade out to transparent.
#include "engine/core/actions/FadeOut.h"

namespace engine {

FadeOut* FadeOut::create(float duration) {
    return createAndInit<FadeOut>(duration, uint8_t{0});
}

} // namespace engine
