// Calls a function with the target node once, at once.
#pragma once

#include "engine/core/actions/ActionInstant.h"

#include <functional>

namespace engine {

class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> function);
    bool init(std::function<void(Node*)> function);

protected:
    CallFuncN() = default;
    ENGINE_ALLOW_CREATE;
    void execute() override;

private:
    std::function<void(Node*)> m_function;
};

} // namespace engine
