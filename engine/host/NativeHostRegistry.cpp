// The native registry of host methods and the handles its lookups return.
#include "engine/host/NativeHostRegistry.h"

#include "engine/base/Log.h"

#include <utility>

namespace engine {
namespace {

// Shares the registered function, so a handle outlives the function's removal.
class NativeHostMethod final : public HostMethod {
public:
    NativeHostMethod(std::string classPath, std::string name, HostSignature signature,
                     std::shared_ptr<const NativeHostFunction> function)
        : HostMethod(std::move(classPath), std::move(name), std::move(signature)),
          m_function(std::move(function)) {}

private:
    std::optional<HostValue> invoke(std::span<const HostValue> arguments) override {
        std::optional<HostValue> result = (*m_function)(arguments);
        if (!result) {
            logWarning("host: native %s.%s%s failed", classPath().c_str(), name().c_str(),
                       signature().text().c_str());
        }
        return result;
    }

    std::shared_ptr<const NativeHostFunction> m_function;
};

} // namespace

NativeHostRegistry& NativeHostRegistry::shared() {
    static NativeHostRegistry registry;
    return registry;
}

bool NativeHostRegistry::add(const std::string& classPath, const std::string& name,
                             const std::string& signature, NativeHostFunction function) {
    if (classPath.empty() || name.empty() || !function) {
        logError("host: native method \"%s.%s\" needs a class path, a name and a function",
                 classPath.c_str(), name.c_str());
        return false;
    }
    if (!HostSignature::parse(signature)) {
        logError("host: native method %s.%s has an unsupported signature \"%s\"", classPath.c_str(),
                 name.c_str(), signature.c_str());
        return false;
    }
    m_methods[Key{classPath, name, signature}] =
        std::make_shared<const NativeHostFunction>(std::move(function));
    return true;
}

bool NativeHostRegistry::remove(const std::string& classPath, const std::string& name,
                                const std::string& signature) {
    return m_methods.erase(Key{classPath, name, signature}) > 0;
}

void NativeHostRegistry::removeClass(const std::string& classPath) {
    for (auto it = m_methods.begin(); it != m_methods.end();) {
        it = std::get<0>(it->first) == classPath ? m_methods.erase(it) : std::next(it);
    }
}

bool NativeHostRegistry::contains(const std::string& classPath, const std::string& name,
                                  const std::string& signature) const {
    return m_methods.count(Key{classPath, name, signature}) > 0;
}

std::unique_ptr<HostMethod> NativeHostRegistry::findStaticMethod(const std::string& classPath,
                                                                 const std::string& name,
                                                                 const HostSignature& signature) {
    const auto it = m_methods.find(Key{classPath, name, signature.text()});
    if (it == m_methods.end()) {
        return nullptr;
    }
    return std::make_unique<NativeHostMethod>(classPath, name, signature, it->second);
}

} // namespace engine
