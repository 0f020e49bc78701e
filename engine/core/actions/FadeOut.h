// Fades the target's opacity to 0.
#pragma once

#include "engine/core/actions/FadeTo.h"

namespace engine {

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

protected:
    FadeOut() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
