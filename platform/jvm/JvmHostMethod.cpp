// Calls of static Java methods with value conversion in both directions.
#include "platform/jvm/JvmHostMethod.h"

#include "engine/base/Log.h"
#include "platform/jvm/JniException.h"
#include "platform/jvm/JniString.h"

#include <limits>
#include <vector>

using engine::HostType;
using engine::HostValue;

namespace jvm {

JvmHostMethod::JvmHostMethod(JNIEnv* env, jclass hostClass, jmethodID method, std::string classPath,
                             std::string name, engine::HostSignature signature)
    : HostMethod(std::move(classPath), std::move(name), std::move(signature)), m_env(env),
      m_class(hostClass), m_method(method) {}

JvmHostMethod::~JvmHostMethod() {
    m_env->DeleteLocalRef(m_class);
}

jobject JvmHostMethod::toJava(const HostValue& value, bool& ok) {
    JNIEnv* env = m_env;
    ok = true;
    if (value.isNull()) {
        return nullptr;
    }
    std::string why;
    switch (value.type()) {
    case HostType::String: {
        jstring text = newJavaString(env, *value.string());
        ok = text != nullptr;
        return text;
    }
    case HostType::StringArray: {
        const std::vector<std::string>& texts = *value.stringArray();
        if (texts.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
            ok = false;
            return nullptr;
        }
        jclass stringClass = env->FindClass("java/lang/String");
        jobjectArray array = stringClass ? env->NewObjectArray(static_cast<jsize>(texts.size()),
                                                               stringClass, nullptr)
                                         : nullptr;
        env->DeleteLocalRef(stringClass);
        if (takePendingException(env, &why) || !array) {
            engine::logError("jni: could not make a string array: %s", why.c_str());
            ok = false;
            return nullptr;
        }
        for (size_t k = 0; k < texts.size(); ++k) {
            jstring text = newJavaString(env, texts[k]);
            if (!text) {
                env->DeleteLocalRef(array);
                ok = false;
                return nullptr;
            }
            env->SetObjectArrayElement(array, static_cast<jsize>(k), text);
            env->DeleteLocalRef(text);
        }
        return array;
    }
    case HostType::IntArray: {
        const std::vector<int32_t>& values = *value.intArray();
        if (values.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
            ok = false;
            return nullptr;
        }
        const auto length = static_cast<jsize>(values.size());
        jintArray array = env->NewIntArray(length);
        if (takePendingException(env, &why) || !array) {
            engine::logError("jni: could not make an int array: %s", why.c_str());
            ok = false;
            return nullptr;
        }
        static_assert(sizeof(jint) == sizeof(int32_t));
        env->SetIntArrayRegion(array, 0, length, reinterpret_cast<const jint*>(values.data()));
        return array;
    }
    default:
        ok = false;
        return nullptr;
    }
}

std::optional<HostValue> JvmHostMethod::fromJava(jobject value) {
    JNIEnv* env = m_env;
    const HostType type = signature().result();
    if (!value) {
        return HostValue::null(type);
    }
    switch (type) {
    case HostType::String:
        return HostValue::ofString(javaStringToUtf8(env, static_cast<jstring>(value)));
    case HostType::StringArray: {
        auto array = static_cast<jobjectArray>(value);
        const jsize length = env->GetArrayLength(array);
        std::vector<std::string> texts;
        texts.reserve(static_cast<size_t>(length));
        for (jsize k = 0; k < length; ++k) {
            auto text = static_cast<jstring>(env->GetObjectArrayElement(array, k));
            if (takePendingException(env)) {
                return std::nullopt;
            }
            // A null element reads as an empty text: a list of texts has no null.
            texts.push_back(javaStringToUtf8(env, text));
            env->DeleteLocalRef(text);
        }
        return HostValue::ofStringArray(std::move(texts));
    }
    case HostType::IntArray: {
        auto array = static_cast<jintArray>(value);
        const jsize length = env->GetArrayLength(array);
        std::vector<int32_t> values(static_cast<size_t>(length));
        // A copy: nothing is written back to the Java array.
        env->GetIntArrayRegion(array, 0, length, reinterpret_cast<jint*>(values.data()));
        if (takePendingException(env)) {
            return std::nullopt;
        }
        return HostValue::ofIntArray(std::move(values));
    }
    default:
        return std::nullopt;
    }
}

std::optional<HostValue> JvmHostMethod::invoke(std::span<const HostValue> arguments) {
    JNIEnv* env = m_env;
    std::vector<jvalue> values(arguments.size());
    std::vector<jobject> made; // local references made for the arguments
    bool ok = true;
    for (size_t i = 0; i < arguments.size() && ok; ++i) {
        const HostValue& argument = arguments[i];
        switch (argument.type()) {
        case HostType::Int:
            values[i].i = argument.toInt();
            break;
        case HostType::Boolean:
            values[i].z = argument.toBoolean() ? JNI_TRUE : JNI_FALSE;
            break;
        case HostType::Double:
            values[i].d = argument.toDouble();
            break;
        default:
            values[i].l = toJava(argument, ok);
            if (values[i].l) {
                made.push_back(values[i].l);
            }
            break;
        }
    }
    const auto releaseArguments = [&] {
        for (jobject ref : made) {
            env->DeleteLocalRef(ref);
        }
    };
    if (!ok) {
        releaseArguments();
        engine::logError("jni: %s.%s%s not called: its arguments could not be converted",
                         classPath().c_str(), name().c_str(), signature().text().c_str());
        return std::nullopt;
    }

    std::optional<HostValue> result;
    jobject object = nullptr;
    const jvalue* args = values.empty() ? nullptr : values.data();
    switch (signature().result()) {
    case HostType::Void:
        env->CallStaticVoidMethodA(m_class, m_method, args);
        result = HostValue();
        break;
    case HostType::Int:
        result = HostValue::ofInt(env->CallStaticIntMethodA(m_class, m_method, args));
        break;
    case HostType::Boolean:
        result = HostValue::ofBoolean(env->CallStaticBooleanMethodA(m_class, m_method, args) ==
                                      JNI_TRUE);
        break;
    case HostType::Double:
        result = HostValue::ofDouble(env->CallStaticDoubleMethodA(m_class, m_method, args));
        break;
    case HostType::String:
    case HostType::StringArray:
    case HostType::IntArray:
        object = env->CallStaticObjectMethodA(m_class, m_method, args);
        break;
    }
    releaseArguments();

    std::string why;
    if (takePendingException(env, &why)) {
        engine::logWarning("jni: %s.%s%s threw %s", classPath().c_str(), name().c_str(),
                           signature().text().c_str(), why.c_str());
        env->DeleteLocalRef(object);
        return std::nullopt;
    }
    if (object || !result) {
        result = fromJava(object);
        env->DeleteLocalRef(object);
        if (!result) {
            engine::logError("jni: the result of %s.%s%s could not be read", classPath().c_str(),
                             name().c_str(), signature().text().c_str());
        }
    }
    return result;
}

} // namespace jvm
