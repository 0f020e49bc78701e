// Changes the target's opacity to a value 0..255.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool init(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    ENGINE_ALLOW_CREATE;

private:
    float m_start = 0.0f;
    float m_end = 0.0f;
};

} // namespace engine
