// Fade in to full opacity.
#include "engine/core/actions/FadeIn.h"

namespace engine {

FadeIn* FadeIn::create(float duration) {
    return createAndInit<FadeIn>(duration, uint8_t{255});
}

} // namespace engine
