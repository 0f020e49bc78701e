// Rotates the target to an angle in degrees (clockwise), the way the numbers go.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;
    ENGINE_ALLOW_CREATE;

private:
    float m_start = 0.0f;
    float m_end = 0.0f;
};

} // namespace engine
