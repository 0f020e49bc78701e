// Multiplies the target's scale by a factor (both axes or each).
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);
    bool init(float duration, float factorX, float factorY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleBy() = default;
    ENGINE_ALLOW_CREATE;

private:
    float m_startX = 1.0f;
    float m_startY = 1.0f;
    float m_factorX = 1.0f;
    float m_factorY = 1.0f;
};

} // namespace engine
