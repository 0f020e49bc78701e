// The host backend of the library: the methods the library answers itself (the song player on
// its own mixer, while the host pulls its sound) from a registry of its own, every other one
// from the host's Java side.
#pragma once

#include "engine/host/HostBackend.h"
#include "engine/host/NativeHostRegistry.h"

namespace android_app {

// Ownership: the host backend is not owned and must outlive this one. Lookups follow the host
// call utility's rules (engine thread); a method of the library's registry hides the host's
// method of the same class, name and signature.
class LibraryHostBackend final : public engine::HostBackend {
public:
    explicit LibraryHostBackend(engine::HostBackend& host) : m_host(host) {}

    // Where the library registers what it answers itself.
    engine::NativeHostRegistry& own() { return m_own; }
    // The host's own methods, for a method of the library's that also hands a call on.
    engine::HostBackend& host() { return m_host; }

    std::unique_ptr<engine::HostMethod>
    findStaticMethod(const std::string& classPath, const std::string& name,
                     const engine::HostSignature& signature) override;

private:
    engine::HostBackend& m_host;
    engine::NativeHostRegistry m_own;
};

} // namespace android_app
