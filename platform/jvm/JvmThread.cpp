// Per-thread JNIEnv lookup and attachment.
#include "platform/jvm/JvmThread.h"

#include "engine/base/Log.h"

namespace jvm {
namespace {

// Detaches the thread from the VM it attached to when the thread ends.
struct Attachment {
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm) {
            vm->DetachCurrentThread();
        }
    }
};

thread_local Attachment t_attachment;

} // namespace

JNIEnv* JvmThread::env(JavaVM* vm) {
    if (!vm) {
        return nullptr;
    }
    void* env = nullptr;
    const jint state = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (state == JNI_OK) {
        return static_cast<JNIEnv*>(env);
    }
    if (state != JNI_EDETACHED) {
        engine::logError("jni: the VM does not support JNI 1.6 (GetEnv returned %d)",
                         static_cast<int>(state));
        return nullptr;
    }
    JavaVMAttachArgs args{};
    args.version = JNI_VERSION_1_6;
    args.name = const_cast<char*>("fallbeat-native");
    args.group = nullptr;
    if (vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) {
        engine::logError("jni: could not attach the thread to the VM");
        return nullptr;
    }
    t_attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

} // namespace jvm
