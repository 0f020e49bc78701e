// Moves the target's position to a point (parent's space).
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool init(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo() = default;
    ENGINE_ALLOW_CREATE;

private:
    Vec2 m_start;
    Vec2 m_end;
};

} // namespace engine
