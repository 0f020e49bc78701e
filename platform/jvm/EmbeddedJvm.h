// A Java VM started inside this process, for the desktop build and the JVM tests (on Android the
// VM exists before the library is loaded and is handed to it).
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace jvm {

class EmbeddedJvm {
public:
    // Receives every message the VM prints itself (warnings of -Xcheck:jni among them).
    using MessageHook = jint(JNICALL*)(FILE* stream, const char* format, va_list args);

    // Starts the process's VM with `options` (such as "-Djava.class.path=DIR" or
    // "-Xcheck:jni"), or returns the VM already running in this process (the options are then
    // not applied: a process can start only one VM, and none again after it was destroyed).
    // The calling thread is attached. Null, with a logged reason, when no VM can be started.
    // The VM lives until the process ends. `messages`, when given, takes the VM's own output
    // (JNI's "vfprintf" option) instead of the standard streams.
    static JavaVM* start(const std::vector<std::string>& options, MessageHook messages = nullptr);
};

} // namespace jvm
