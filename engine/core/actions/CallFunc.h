// Calls a function once, at once. The function may stop actions or remove the target.
#pragma once

#include "engine/core/actions/ActionInstant.h"

#include <functional>

namespace engine {

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    bool init(std::function<void()> function);

protected:
    CallFunc() = default;
    ENGINE_ALLOW_CREATE;
    void execute() override;

private:
    std::function<void()> m_function;
};

} // namespace engine
