// The host-call utility: finds a static host method by class path, name and exact signature
// on the installed backend. The game's call layer stands on it; it never names a backend.
#pragma once

#include "engine/host/HostBackend.h"
#include "engine/host/HostMethod.h"

#include <memory>

namespace engine {

// Engine thread only; no locks. The default backend is NativeHostRegistry::shared(), so a
// desktop host or a test fake registered there is what the game reaches; a platform with a
// Java VM installs its backend at start-up.
class HostCall {
public:
    // Installs the backend used by every lookup and returns the previous one. Not owned: it must
    // stay alive while installed. Null restores the native registry.
    static HostBackend* setBackend(HostBackend* backend);
    static HostBackend& backend();

    // Null when the method is missing, when an argument is null or empty, or when `signature`
    // is not a supported shape (that one is a programmer error and is logged as such).
    static std::unique_ptr<HostMethod> findStaticMethod(const char* classPath, const char* name,
                                                        const char* signature);
};

} // namespace engine
