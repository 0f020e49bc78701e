// Pending Java exceptions: taking one off the thread and describing it for the log.
#pragma once

#include <jni.h>

#include <string>

namespace jvm {

// When an exception is pending on `env`, clears it and returns true, with its toString() text
// in `description` (when given). JNI calls other than the exception calls are not allowed while
// an exception is pending, so every JNI step that can throw is followed by this.
bool takePendingException(JNIEnv* env, std::string* description = nullptr);

} // namespace jvm
