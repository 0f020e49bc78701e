// Sine ease-out: progress sin(t * pi / 2), fast at first and slowing to the end.
#pragma once

#include "engine/core/actions/ActionEase.h"

namespace engine {

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    bool init(ActionInterval* action) { return initWithAction(action); }
    float ease(float t) const override;

protected:
    EaseSineOut() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
