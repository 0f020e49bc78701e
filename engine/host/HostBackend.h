// Where host methods live: the native registry or a Java VM. The host-call utility asks one.
#pragma once

#include "engine/host/HostMethod.h"
#include "engine/host/HostSignature.h"

#include <memory>
#include <string>

namespace engine {

class HostBackend {
public:
    virtual ~HostBackend() = default;

    // The static method `name` of the class at `classPath` ("org/fallbeat/app/AppActivity")
    // whose signature is exactly `signature`; null when the class or such a method does not
    // exist (a method of that name with another signature does not match). Failing lookups
    // leave no error behind and log nothing: the caller decides what to report.
    virtual std::unique_ptr<HostMethod> findStaticMethod(const std::string& classPath,
                                                         const std::string& name,
                                                         const HostSignature& signature) = 0;
};

} // namespace engine
