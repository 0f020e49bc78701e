// A static Java method found by JvmHostBackend: converts arguments to Java values, calls the
// method through the static call of its result kind and converts the result back.
#pragma once

#include "engine/host/HostMethod.h"

#include <jni.h>

namespace jvm {

// Lifetime: one call on the thread that looked it up (it holds that thread's JNIEnv and a local
// reference to the class, deleted with the handle). Every local reference made for arguments and
// results is deleted before call() returns, also inside the loops over array elements, so any
// number of calls from a thread the VM attached natively leaves no reference behind.
class JvmHostMethod final : public engine::HostMethod {
public:
    // Takes the local reference `hostClass`.
    JvmHostMethod(JNIEnv* env, jclass hostClass, jmethodID method, std::string classPath,
                  std::string name, engine::HostSignature signature);
    ~JvmHostMethod() override;

private:
    // A Java exception thrown by the method is cleared and logged, and the call yields nullopt.
    std::optional<engine::HostValue> invoke(std::span<const engine::HostValue> arguments) override;

    // Null on failure (logged); `ok` tells a null argument from a failure.
    jobject toJava(const engine::HostValue& value, bool& ok);
    std::optional<engine::HostValue> fromJava(jobject value);

    JNIEnv* m_env;
    jclass m_class;
    jmethodID m_method;
};

} // namespace jvm
