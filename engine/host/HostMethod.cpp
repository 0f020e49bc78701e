// Argument and result checks around a backend's call of a host method.
#include "engine/host/HostMethod.h"

#include "engine/base/Log.h"

#include <cassert>
#include <utility>

namespace engine {

HostMethod::HostMethod(std::string classPath, std::string name, HostSignature signature)
    : m_classPath(std::move(classPath)), m_name(std::move(name)),
      m_signature(std::move(signature)) {}

std::optional<HostValue> HostMethod::call(std::span<const HostValue> arguments) {
    if (!m_signature.accepts(arguments)) {
        assert(false && "HostMethod::call: the arguments do not match the method's signature");
        logError("host: %s.%s%s called with arguments of other shapes", m_classPath.c_str(),
                 m_name.c_str(), m_signature.text().c_str());
        return std::nullopt;
    }
    std::optional<HostValue> result = invoke(arguments);
    if (result && result->type() != m_signature.result()) {
        logError("host: %s.%s%s returned %s, not %s", m_classPath.c_str(), m_name.c_str(),
                 m_signature.text().c_str(), result->describe().c_str(),
                 hostTypeName(m_signature.result()));
        return std::nullopt;
    }
    return result;
}

} // namespace engine
