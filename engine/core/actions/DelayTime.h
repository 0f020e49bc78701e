// Waits for its duration and does nothing.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    bool init(float duration);
    void update(float t) override;

protected:
    DelayTime() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
