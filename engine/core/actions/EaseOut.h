// Rate ease-out: progress t^(1/rate); rate > 1 starts fast and slows to the end.
#pragma once

#include "engine/core/actions/ActionEase.h"

namespace engine {

class EaseOut : public ActionEase {
public:
    // Null when `action` is null or rate <= 0.
    static EaseOut* create(ActionInterval* action, float rate);
    bool init(ActionInterval* action, float rate);
    float ease(float t) const override;
    float getRate() const { return m_rate; }

protected:
    EaseOut() = default;
    ENGINE_ALLOW_CREATE;

private:
    float m_rate = 1.0f;
};

} // namespace engine
