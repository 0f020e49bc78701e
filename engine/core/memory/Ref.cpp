// Intrusive reference counting.
#include "engine/core/memory/Ref.h"

#include "engine/core/memory/AutoreleasePool.h"

#include <cassert>

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    assert(m_referenceCount > 0 && "retain() on a destroyed object");
    ++m_referenceCount;
}

void Ref::release() {
    assert(m_referenceCount > 0 && "release() on a destroyed object: too many releases");
    if (--m_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

} // namespace engine
