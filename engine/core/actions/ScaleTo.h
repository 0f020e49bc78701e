// Scales the target to a scale (both axes or each).
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;
    ENGINE_ALLOW_CREATE;

private:
    float m_startX = 1.0f;
    float m_startY = 1.0f;
    float m_endX = 1.0f;
    float m_endY = 1.0f;
};

} // namespace engine
