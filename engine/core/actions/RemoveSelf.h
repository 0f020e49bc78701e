// Removes the target from its parent at once (with cleanup by default).
#pragma once

#include "engine/core/actions/ActionInstant.h"

namespace engine {

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);

protected:
    RemoveSelf() = default;
    ENGINE_ALLOW_CREATE;
    void execute() override;

private:
    bool m_cleanup = true;
};

} // namespace engine
