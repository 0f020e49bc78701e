// Backend selection and signature parsing for host-method lookups.
#include "engine/host/HostCall.h"

#include "engine/base/Log.h"
#include "engine/host/NativeHostRegistry.h"

namespace engine {
namespace {

HostBackend*& installedBackend() {
    static HostBackend* backend = nullptr;
    return backend;
}

} // namespace

HostBackend* HostCall::setBackend(HostBackend* backend) {
    HostBackend* previous = &HostCall::backend();
    installedBackend() = backend;
    return previous;
}

HostBackend& HostCall::backend() {
    HostBackend* backend = installedBackend();
    return backend ? *backend : NativeHostRegistry::shared();
}

std::unique_ptr<HostMethod> HostCall::findStaticMethod(const char* classPath, const char* name,
                                                       const char* signature) {
    if (!classPath || !*classPath || !name || !*name || !signature) {
        return nullptr;
    }
    const std::optional<HostSignature> parsed = HostSignature::parse(signature);
    if (!parsed) {
        logError("host: unsupported signature \"%s\" for %s.%s", signature, classPath, name);
        return nullptr;
    }
    return backend().findStaticMethod(classPath, name, *parsed);
}

} // namespace engine
