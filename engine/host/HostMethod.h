// A found static host method, ready to be called: the handle a backend's lookup returns.
#pragma once

#include "engine/host/HostSignature.h"
#include "engine/host/HostValue.h"

#include <optional>
#include <span>
#include <string>

namespace engine {

// Lifetime: obtained per call and dropped right after it; never kept across frames (a JVM handle
// holds references that belong to the calling thread). Engine thread only.
class HostMethod {
public:
    virtual ~HostMethod() = default;
    HostMethod(const HostMethod&) = delete;
    HostMethod& operator=(const HostMethod&) = delete;

    const std::string& classPath() const { return m_classPath; }
    const std::string& name() const { return m_name; }
    const HostSignature& signature() const { return m_signature; }

    // Calls the method. The arguments must match the signature (a programmer error otherwise:
    // asserted, and nullopt in release builds). The result has the signature's result shape,
    // the void value for "V". Nullopt when the host method failed (a Java exception, or a native
    // function that reported failure or returned another shape); the backend has logged why.
    std::optional<HostValue> call(std::span<const HostValue> arguments = {});

protected:
    HostMethod(std::string classPath, std::string name, HostSignature signature);

    // Backend part of call(): arguments already checked against the signature.
    virtual std::optional<HostValue> invoke(std::span<const HostValue> arguments) = 0;

private:
    std::string m_classPath;
    std::string m_name;
    HostSignature m_signature;
};

} // namespace engine
