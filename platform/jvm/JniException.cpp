// Clearing and describing pending Java exceptions.
#include "platform/jvm/JniException.h"

#include "platform/jvm/JniString.h"

namespace jvm {

bool takePendingException(JNIEnv* env, std::string* description) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!description) {
        env->DeleteLocalRef(thrown);
        return true;
    }
    *description = "an exception";
    jclass thrownClass = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(thrownClass, "toString", "()Ljava/lang/String;");
    if (toString) {
        auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck()) {
            env->ExceptionClear(); // toString() itself threw: keep the generic description
        } else if (text) {
            *description = javaStringToUtf8(env, text);
        }
        env->DeleteLocalRef(text);
    } else {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(thrownClass);
    env->DeleteLocalRef(thrown);
    return true;
}

} // namespace jvm
