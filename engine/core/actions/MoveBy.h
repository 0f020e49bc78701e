// Moves the target's position by an offset from where it is at start.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/math/Math.h"

#include <cstdint>

namespace engine {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool init(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;
    ENGINE_ALLOW_CREATE;

private:
    Vec2 m_start;
    Vec2 m_delta;
};

} // namespace engine
