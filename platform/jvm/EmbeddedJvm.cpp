// Start-up of an in-process Java VM through the JDK's invocation interface.
#include "platform/jvm/EmbeddedJvm.h"

#include "engine/base/Log.h"
#include "platform/jvm/JvmThread.h"

namespace jvm {

JavaVM* EmbeddedJvm::start(const std::vector<std::string>& options, MessageHook messages) {
    JavaVM* running = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&running, 1, &count) == JNI_OK && count > 0) {
        return JvmThread::env(running) ? running : nullptr;
    }
    std::vector<JavaVMOption> vmOptions(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        vmOptions[i].optionString = const_cast<char*>(options[i].c_str());
        vmOptions[i].extraInfo = nullptr;
    }
    if (messages) {
        JavaVMOption hook{};
        hook.optionString = const_cast<char*>("vfprintf");
        hook.extraInfo = reinterpret_cast<void*>(messages);
        vmOptions.push_back(hook);
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.empty() ? nullptr : vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    const jint rc = JNI_CreateJavaVM(&vm, &env, &args);
    if (rc != JNI_OK) {
        engine::logError("jni: could not start a Java VM (JNI_CreateJavaVM returned %d)",
                         static_cast<int>(rc));
        return nullptr;
    }
    return vm;
}

} // namespace jvm
