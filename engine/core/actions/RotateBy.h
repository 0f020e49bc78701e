// Rotates the target by an angle in degrees (clockwise) from where it is at start.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;
    ENGINE_ALLOW_CREATE;

private:
    float m_start = 0.0f;
    float m_delta = 0.0f;
};

} // namespace engine
