// Our UTF-8 texts to and from Java strings, always through UTF-16 (NewString, GetStringChars),
// never through the modified-UTF-8 calls, so supplementary characters survive both ways.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace jvm {

// A new local reference, or null when the VM could not allocate it (the exception is cleared
// and logged). The caller deletes the reference.
jstring newJavaString(JNIEnv* env, std::string_view utf8);

// The UTF-8 text of a Java string; "" for null. Does not take the reference.
std::string javaStringToUtf8(JNIEnv* env, jstring text);

} // namespace jvm
