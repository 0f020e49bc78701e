// Java string conversion through UTF-16.
#include "platform/jvm/JniString.h"

#include "engine/base/Log.h"
#include "platform/jvm/JniException.h"
#include "platform/jvm/Utf16.h"

#include <limits>

namespace jvm {

jstring newJavaString(JNIEnv* env, std::string_view utf8) {
    const std::u16string utf16 = utf8ToUtf16(utf8);
    if (utf16.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        engine::logError("jni: a text of %zu UTF-16 units is too long for a Java string",
                         utf16.size());
        return nullptr;
    }
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring text = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                                  static_cast<jsize>(utf16.size()));
    std::string why;
    if (takePendingException(env, &why) || !text) {
        engine::logError("jni: could not make a Java string: %s", why.c_str());
        return nullptr;
    }
    return text;
}

std::string javaStringToUtf8(JNIEnv* env, jstring text) {
    if (!text) {
        return {};
    }
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) {
        std::string why;
        takePendingException(env, &why);
        engine::logError("jni: could not read a Java string: %s", why.c_str());
        return {};
    }
    std::string utf8 =
        utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars), length));
    env->ReleaseStringChars(text, chars);
    return utf8;
}

} // namespace jvm
