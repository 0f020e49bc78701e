// The per-frame autorelease pool.
#include "engine/core/memory/AutoreleasePool.h"

#include "engine/core/memory/Ref.h"

#include <algorithm>

namespace engine {

AutoreleasePool& AutoreleasePool::getInstance() {
    // Never destroyed: objects may be autoreleased during static destruction.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::addObject(Ref* object) {
    if (object != nullptr) {
        m_objects.push_back(object);
    }
}

void AutoreleasePool::clear() {
    if (m_clearing) {
        return; // a destructor cleared again; the outer loop finishes the job
    }
    m_clearing = true;
    // Releasing may autorelease more objects; keep going until nothing is left.
    while (!m_objects.empty()) {
        m_draining.swap(m_objects);
        for (Ref* object : m_draining) {
            object->release();
        }
        m_draining.clear();
    }
    m_clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

} // namespace engine
