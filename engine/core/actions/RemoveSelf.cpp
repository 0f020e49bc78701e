// Remove the target from its parent.
#include "engine/core/actions/RemoveSelf.h"

#include "engine/core/nodes/Node.h"

namespace engine {

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return createAndInit<RemoveSelf>(cleanup);
}

bool RemoveSelf::init(bool cleanup) {
    m_cleanup = cleanup;
    return true;
}

void RemoveSelf::execute() {
    if (Node* target = getTarget()) {
        target->removeFromParentAndCleanup(m_cleanup);
    }
}

} // namespace engine
