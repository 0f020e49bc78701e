// Call a function.
#include "engine/core/actions/CallFunc.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) {
    return createAndInit<CallFunc>(std::move(function));
}

bool CallFunc::init(std::function<void()> function) {
    m_function = std::move(function);
    return true;
}

void CallFunc::execute() {
    if (m_function) {
        m_function();
    }
}

} // namespace engine
