// The host backend over a real Java VM: static methods of Java classes, found with JNI by class
// path, name and exact signature. The Android build installs it with HostCall::setBackend.
#pragma once

#include "engine/host/HostBackend.h"

#include <jni.h>

namespace jvm {

// Ownership: the VM is not owned and must outlive the backend. Calls may come from any thread:
// each lookup uses the calling thread's JNIEnv and attaches the thread when needed; the game
// calls from the engine thread only.
class JvmHostBackend final : public engine::HostBackend {
public:
    // `classLoader` (optional, a java.lang.ClassLoader; the backend keeps its own global
    // reference) finds the host classes. Give the application's loader on Android: there,
    // FindClass on a natively attached thread sees only the system classes. Without a loader,
    // classes are found with FindClass.
    explicit JvmHostBackend(JavaVM* vm, jobject classLoader = nullptr);
    ~JvmHostBackend() override;
    JvmHostBackend(const JvmHostBackend&) = delete;
    JvmHostBackend& operator=(const JvmHostBackend&) = delete;

    JavaVM* vm() const { return m_vm; }

    // A missing class or method (a NoClassDefFoundError, ClassNotFoundException or
    // NoSuchMethodError in the VM) is cleared and yields null, without a log line.
    std::unique_ptr<engine::HostMethod>
    findStaticMethod(const std::string& classPath, const std::string& name,
                     const engine::HostSignature& signature) override;

private:
    // A local reference, or null with no exception left pending.
    jclass findClass(JNIEnv* env, const std::string& classPath);

    JavaVM* m_vm;
    jobject m_classLoader = nullptr; // global reference
    jmethodID m_loadClass = nullptr;
};

} // namespace jvm
