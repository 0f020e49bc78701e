// A strong pointer to a Ref: retains on acquire, releases on drop. For members and containers.
#pragma once

#include "engine/core/memory/Ref.h"

#include <cstddef>
#include <utility>

namespace engine {

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Retains `object` (which may be autoreleased or owned elsewhere).
    RefPtr(T* object) : m_object(object) {
        if (m_object) {
            m_object->retain();
        }
    }
    RefPtr(const RefPtr& o) : RefPtr(o.m_object) {}
    RefPtr(RefPtr&& o) noexcept : m_object(std::exchange(o.m_object, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& o) {
        reset(o.m_object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            T* old = std::exchange(m_object, std::exchange(o.m_object, nullptr));
            if (old) {
                old->release();
            }
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }

    // Retains the new object before releasing the old one, so self-assignment is safe.
    void reset(T* object = nullptr) {
        if (object) {
            object->retain();
        }
        T* old = std::exchange(m_object, object);
        if (old) {
            old->release();
        }
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const RefPtr& o) const { return m_object == o.m_object; }
    bool operator==(const T* o) const { return m_object == o; }

private:
    T* m_object = nullptr;
};

} // namespace engine
