// The call layer over the engine's host-call utility, with the kit's fixed log lines.
#include "Classes/Lumo/Lumo_JniManage.h"

#include "engine/base/Log.h"
#include "engine/host/HostCall.h"

using engine::HostCall;
using engine::HostValue;

Lumo_JniManage* Lumo_JniManage::sharedManage() {
    // A static object rather than a heap one: it holds nothing, so making it cannot fail.
    static Lumo_JniManage instance;
    return &instance;
}

void Lumo_JniManage::getStaticMethod(const char* classPath, const char* methodName) {
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "()V")) {
        engine::log("jni:Have this fun");
        method->call();
    } else {
        engine::log("jni:Not have this fun");
    }
    engine::log("jni-java Fun End");
}

void Lumo_JniManage::getStaticMethodWithInt_P(const char* classPath, const char* methodName,
                                              int value) {
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "(I)V")) {
        engine::log("jni:此函数存在");
        const HostValue argument = HostValue::ofInt(value);
        method->call({&argument, 1});
    } else {
        engine::log("jni:此函数不存在");
    }
    engine::log("jni-java函数执行完毕");
}

void Lumo_JniManage::getStaticMethodWithString_P(const char* classPath, const char* methodName,
                                                 std::string text) {
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "(Ljava/lang/String;)V")) {
        engine::log("jni:此函数存在");
        const HostValue argument = HostValue::ofString(std::move(text));
        method->call({&argument, 1});
    } else {
        engine::log("jni:此函数不存在");
    }
    engine::log("jni-java函数执行完毕");
}

int Lumo_JniManage::getStaticMethodWithInt_R(const char* classPath, const char* methodName) {
    int value = 0;
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "()I")) {
        if (const auto result = method->call()) {
            value = result->toInt();
        }
    } else {
        engine::log("jni:Not have this fun");
    }
    engine::log("jni-java Fun End-----------return int data = %d", value);
    return value;
}

bool Lumo_JniManage::getStaticMethodWithBool_R(const char* classPath, const char* methodName) {
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "()Z")) {
        if (const auto result = method->call()) {
            return result->toBoolean();
        }
    }
    return false;
}

double Lumo_JniManage::getStaticMethodWithDouble_R(const char* classPath, const char* methodName) {
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "()D")) {
        if (const auto result = method->call()) {
            return result->toDouble();
        }
        return 0.0;
    }
    engine::log("jni:Not have this fun");
    return 0.0;
}

std::vector<std::string> Lumo_JniManage::getStaticMethodWithStrVector_R(const char* classPath,
                                                                        const char* methodName) {
    std::vector<std::string> texts;
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "()[Ljava/lang/String;")) {
        engine::log("jni:Have this std::vector<std::string> fun");
        const auto result = method->call();
        if (result && result->stringArray()) {
            const std::vector<std::string>& array = *result->stringArray();
            const int n = static_cast<int>(array.size());
            texts.reserve(array.size());
            for (int k = 0; k < n; ++k) {
                texts.push_back(array[static_cast<size_t>(k)]);
                engine::log("%s, %d, %d", texts.back().c_str(), k, n);
            }
        }
    } else {
        engine::log("jni:Not have this fun");
    }
    engine::log("jni-java Fun std::vector<std::string> End");
    return texts;
}

std::optional<std::vector<int32_t>>
Lumo_JniManage::getStaticMethodWithIntp_R(const char* classPath, const char* methodName) {
    std::optional<std::vector<int32_t>> buffer;
    if (auto method = HostCall::findStaticMethod(classPath, methodName, "()[I")) {
        engine::log("jni:Have this int[] fun");
        const auto result = method->call();
        if (result && result->intArray()) {
            buffer = *result->intArray();
        }
    } else {
        engine::log("jni:Not have this int[] fun");
    }
    engine::log("jni-java Fun int[] End");
    return buffer;
}

std::optional<std::vector<int32_t>>
Lumo_JniManage::getStaticMethodWithStrVectorIntp_R(const char* classPath, const char* methodName,
                                                   const std::vector<std::string>& texts) {
    std::optional<std::vector<int32_t>> buffer;
    if (auto method =
            HostCall::findStaticMethod(classPath, methodName, "([Ljava/lang/String;)[I")) {
        const HostValue argument = HostValue::ofStringArray(texts);
        const auto result = method->call({&argument, 1});
        if (result && result->intArray()) {
            buffer = *result->intArray();
        }
    } else {
        engine::log("jni:Not have this String[] -> int[] fun");
    }
    return buffer;
}
