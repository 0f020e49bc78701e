// Call a function with the target.
#include "engine/core/actions/CallFuncN.h"

namespace engine {

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    return createAndInit<CallFuncN>(std::move(function));
}

bool CallFuncN::init(std::function<void(Node*)> function) {
    m_function = std::move(function);
    return true;
}

void CallFuncN::execute() {
    if (m_function) {
        m_function(getTarget());
    }
}

} // namespace engine
