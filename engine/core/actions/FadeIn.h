// Fades the target's opacity to 255.
#pragma once

#include "engine/core/actions/FadeTo.h"

namespace engine {

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

protected:
    FadeIn() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
