// Fixture of the JVM tests: the process's one Java VM (started on first use with the test host
// classes and -Xcheck:jni), the JVM backend installed for each test, and helpers that reach the
// Java test host directly through the host-call utility.
#pragma once

#include "engine/host/HostValue.h"
#include "platform/jvm/JvmHostBackend.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <optional>
#include <string>
#include <vector>

namespace jvm_test {

inline constexpr const char* kBareHost = "org/fallbeat/test/BareHost";

class JvmTest : public ::testing::Test {
protected:
    // Null when the VM cannot start (the test then fails: a JDK was found at configure time).
    static JavaVM* vm();
    // Everything the VM printed itself since it started (its -Xcheck:jni warnings among it).
    static std::string vmMessages();

    void SetUp() override;
    void TearDown() override;

    // Calls a static method of the host activity stand-in (or of `classPath`) and fails the
    // test when it is missing.
    std::optional<engine::HostValue> callHost(const char* name, const char* signature,
                                              std::vector<engine::HostValue> arguments = {},
                                              const char* classPath = nullptr);
    // The host's record of calls since the last take, as "name" or "name(argument)".
    std::vector<std::string> takeHostCalls();
    // Objects the Java host handed across (results, their elements, arguments it received)
    // still alive after garbage collection: native code holding local references keeps them.
    int liveTracked();

    std::optional<jvm::JvmHostBackend> backend;

private:
    engine::HostBackend* m_previous = nullptr;
    size_t m_messagesBefore = 0;
};

} // namespace jvm_test
