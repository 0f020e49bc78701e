// The calling thread's JNI environment, attaching the thread to the VM when needed.
#pragma once

#include <jni.h>

namespace jvm {

class JvmThread {
public:
    // The JNIEnv of the calling thread (a JNIEnv belongs to one thread and must not be shared).
    // A thread the VM does not know yet is attached as a daemon thread, and detached again when
    // it ends. Null, with a logged reason, when the VM refuses.
    static JNIEnv* env(JavaVM* vm);
};

} // namespace jvm
