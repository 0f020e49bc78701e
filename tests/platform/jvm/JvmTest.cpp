// The JVM test fixture.
#include "JvmTest.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/host/HostCall.h"
#include "platform/jvm/EmbeddedJvm.h"

#include <cstdio>
#include <mutex>

using engine::HostValue;

namespace jvm_test {
namespace {

std::mutex& messagesMutex() {
    static std::mutex m;
    return m;
}

std::string& messages() {
    static std::string text;
    return text;
}

jint JNICALL collectMessage(FILE*, const char* format, va_list args) {
    char line[2048];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> lock(messagesMutex());
    messages() += line;
    return n;
}

} // namespace

JavaVM* JvmTest::vm() {
    // -Xcheck:jni makes the VM check every JNI call; -Xrs leaves SIGINT and SIGTERM (ctest's
    // timeouts) to the process instead of the VM's shutdown handling; a small heap and the
    // serial collector keep a VM per test process light when ctest runs many at once.
    static JavaVM* started =
        jvm::EmbeddedJvm::start({std::string("-Djava.class.path=") + FALLBEAT_JVM_TEST_CLASSES,
                                 "-Xcheck:jni", "-Xrs", "-Xmx64m", "-XX:+UseSerialGC"},
                                collectMessage);
    return started;
}

std::string JvmTest::vmMessages() {
    std::lock_guard<std::mutex> lock(messagesMutex());
    return messages();
}

void JvmTest::SetUp() {
    ASSERT_NE(vm(), nullptr) << "the Java VM did not start; see the log above";
    m_messagesBefore = vmMessages().size();
    backend.emplace(vm());
    m_previous = engine::HostCall::setBackend(&*backend);
    callHost("reset", "()V");
}

void JvmTest::TearDown() {
    if (!backend) {
        return;
    }
    engine::HostCall::setBackend(m_previous);
    backend.reset();
    EXPECT_EQ(vmMessages().substr(m_messagesBefore), "")
        << "the VM reported misuse of JNI during the test";
}

std::optional<HostValue> JvmTest::callHost(const char* name, const char* signature,
                                           std::vector<HostValue> arguments,
                                           const char* classPath) {
    auto method = engine::HostCall::findStaticMethod(
        classPath ? classPath : kLumoHostActivityClassPath, name, signature);
    if (!method) {
        ADD_FAILURE() << "missing Java test host method " << name << signature;
        return std::nullopt;
    }
    return method->call(arguments);
}

std::vector<std::string> JvmTest::takeHostCalls() {
    const auto calls = callHost("takeCalls", "()[Ljava/lang/String;");
    return calls && calls->stringArray() ? *calls->stringArray() : std::vector<std::string>{};
}

int JvmTest::liveTracked() {
    const auto live = callHost("liveTracked", "()I");
    return live ? live->toInt() : -1;
}

} // namespace jvm_test
