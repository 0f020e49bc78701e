// Host-method lookup in a Java VM.
#include "platform/jvm/JvmHostBackend.h"

#include "engine/base/Log.h"
#include "platform/jvm/JniException.h"
#include "platform/jvm/JniString.h"
#include "platform/jvm/JvmHostMethod.h"
#include "platform/jvm/JvmThread.h"

#include <algorithm>

namespace jvm {

JvmHostBackend::JvmHostBackend(JavaVM* vm, jobject classLoader) : m_vm(vm) {
    JNIEnv* env = JvmThread::env(vm);
    if (!env || !classLoader) {
        return;
    }
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (loaderClass) {
        m_loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    }
    std::string why;
    if (takePendingException(env, &why) || !m_loadClass ||
        !env->IsInstanceOf(classLoader, loaderClass)) {
        engine::logError("jni: the host class loader is not a java.lang.ClassLoader %s",
                         why.c_str());
        m_loadClass = nullptr;
    } else {
        m_classLoader = env->NewGlobalRef(classLoader);
    }
    env->DeleteLocalRef(loaderClass);
}

JvmHostBackend::~JvmHostBackend() {
    if (m_classLoader) {
        if (JNIEnv* env = JvmThread::env(m_vm)) {
            env->DeleteGlobalRef(m_classLoader);
        }
    }
}

jclass JvmHostBackend::findClass(JNIEnv* env, const std::string& classPath) {
    if (!m_classLoader) {
        jclass found = env->FindClass(classPath.c_str());
        if (takePendingException(env)) {
            return nullptr;
        }
        return found;
    }
    // ClassLoader.loadClass takes the binary name: dots, not slashes.
    std::string binaryName = classPath;
    std::replace(binaryName.begin(), binaryName.end(), '/', '.');
    jstring text = newJavaString(env, binaryName);
    if (!text) {
        return nullptr;
    }
    auto found = static_cast<jclass>(env->CallObjectMethod(m_classLoader, m_loadClass, text));
    env->DeleteLocalRef(text);
    if (takePendingException(env)) {
        return nullptr;
    }
    return found;
}

std::unique_ptr<engine::HostMethod>
JvmHostBackend::findStaticMethod(const std::string& classPath, const std::string& name,
                                 const engine::HostSignature& signature) {
    JNIEnv* env = JvmThread::env(m_vm);
    if (!env) {
        return nullptr;
    }
    std::string why;
    if (takePendingException(env, &why)) {
        // JNI calls are undefined while an exception is pending; it is not ours to keep.
        engine::logWarning("jni: cleared an exception left pending before a host call: %s",
                           why.c_str());
    }
    jclass hostClass = findClass(env, classPath);
    if (!hostClass) {
        return nullptr;
    }
    jmethodID method = env->GetStaticMethodID(hostClass, name.c_str(), signature.text().c_str());
    if (takePendingException(env) || !method) {
        env->DeleteLocalRef(hostClass);
        return nullptr;
    }
    return std::make_unique<JvmHostMethod>(env, hostClass, method, classPath, name, signature);
}

} // namespace jvm
