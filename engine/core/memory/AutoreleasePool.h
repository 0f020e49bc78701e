// The pool of autoreleased objects: each holds one reference that is released when the pool is
// cleared. Director::tick clears it once at the end of every frame. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
public:
    // The one pool of the process.
    static AutoreleasePool& getInstance();

    void addObject(Ref* object);
    // Releases every pooled reference; objects autoreleased while clearing are released too.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return m_objects.size(); }
    bool isClearing() const { return m_clearing; }

private:
    AutoreleasePool() = default;

    std::vector<Ref*> m_objects;
    std::vector<Ref*> m_draining; // reused between clears so draining does not allocate
    bool m_clearing = false;
};

} // namespace engine
