// Intrusive reference counting, the ownership model of every engine object.
// A new object starts with one reference held by its creator; release() deletes it at zero.
// Main thread only: the count is not atomic.
#pragma once

#include <new>
#include <utility>

namespace engine {

class Ref {
public:
    virtual ~Ref();

    void retain();
    // Deletes the object when the last reference goes.
    void release();
    // Hands one reference to the current autorelease pool, released at the end of the frame.
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_referenceCount; }

protected:
    Ref() = default;
    // A copy is a new object: it starts with its own single reference.
    Ref(const Ref&) : m_referenceCount(1) {}
    Ref& operator=(const Ref&) { return *this; }

private:
    unsigned m_referenceCount = 1;
};

// The factory idiom: allocate, init(args...), autorelease; null (and nothing leaked) when init
// fails. T must have a default constructor and a bool init(...) overload matching `args`.
template <class T, class... Args>
T* createAndInit(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->init(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace engine

// Lets createAndInit reach a protected default constructor; put it in the class body.
#define ENGINE_ALLOW_CREATE                                                                        \
    template <class EngineCreatedT, class... EngineCreateArgs>                                     \
    friend EngineCreatedT* ::engine::createAndInit(EngineCreateArgs&&...)
