// The native host backend: C++ functions registered as static host methods under a class path,
// a name and a signature, for the desktop host and the test fakes.
#pragma once

#include "engine/host/HostBackend.h"
#include "engine/host/HostValue.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>

namespace engine {

// A native host method. It receives arguments of its signature's shapes and returns a value of
// its result shape (the void value for "V"). Nullopt means the method failed, as a thrown Java
// exception does: the caller gets its missing-method value.
using NativeHostFunction =
    std::function<std::optional<HostValue>(std::span<const HostValue> arguments)>;

// Behaves like a class table of a Java VM: methods of one name may coexist under different
// signatures (overloads), and a lookup matches name and signature exactly. A method found before
// it is removed or replaced stays callable until its handle is dropped. Engine thread only.
class NativeHostRegistry final : public HostBackend {
public:
    // The process-wide registry, the host-call utility's default backend.
    static NativeHostRegistry& shared();

    NativeHostRegistry() = default;
    NativeHostRegistry(const NativeHostRegistry&) = delete;
    NativeHostRegistry& operator=(const NativeHostRegistry&) = delete;

    // Adds the method or replaces the one with the same class path, name and signature. False,
    // and logged, when the signature is not a supported shape or a name or the function is
    // empty.
    bool add(const std::string& classPath, const std::string& name, const std::string& signature,
             NativeHostFunction function);
    // False when no such method was registered.
    bool remove(const std::string& classPath, const std::string& name,
                const std::string& signature);
    // Removes every method of the class.
    void removeClass(const std::string& classPath);
    bool contains(const std::string& classPath, const std::string& name,
                  const std::string& signature) const;
    size_t size() const { return m_methods.size(); }

    std::unique_ptr<HostMethod> findStaticMethod(const std::string& classPath,
                                                 const std::string& name,
                                                 const HostSignature& signature) override;

private:
    using Key = std::tuple<std::string, std::string, std::string>; // class, name, signature
    std::map<Key, std::shared_ptr<const NativeHostFunction>> m_methods;
};

} // namespace engine
