// The game's one gateway into the host activity: a static host method per call shape, looked up
// by class path, name and a fixed signature, with its argument and result converted, and the
// kit's log lines written around each call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Stateless singleton: made on the first sharedManage(), lives until the process ends. Every member
// looks the method up again (nothing is cached), runs synchronously on the engine thread and never
// fails: a missing class or method, or a host method that throws, yields the member's
// missing-method value (nothing, 0, false, 0.0, an empty list, no buffer).
class Lumo_JniManage {
public:
    static Lumo_JniManage* sharedManage();

    // "()V"
    void getStaticMethod(const char* classPath, const char* methodName);
    // "(I)V"
    void getStaticMethodWithInt_P(const char* classPath, const char* methodName, int value);
    // "(Ljava/lang/String;)V"; `text` is UTF-8.
    void getStaticMethodWithString_P(const char* classPath, const char* methodName,
                                     std::string text);
    // "()I"; 0 when missing.
    int getStaticMethodWithInt_R(const char* classPath, const char* methodName);
    // "()Z"; false when missing. Writes no log line.
    bool getStaticMethodWithBool_R(const char* classPath, const char* methodName);
    // "()D"; 0.0 when missing.
    double getStaticMethodWithDouble_R(const char* classPath, const char* methodName);
    // "()[Ljava/lang/String;": the texts in the array's order (UTF-8); empty when the method is
    // missing or returns null. A null element reads as "".
    std::vector<std::string> getStaticMethodWithStrVector_R(const char* classPath,
                                                            const char* methodName);
    // "()[I": a copy of the Java array, owned by the caller and carrying its own length (use the
    // smaller of that length and any count the host reports elsewhere); nullopt when the method
    // is missing or returns null.
    std::optional<std::vector<int32_t>> getStaticMethodWithIntp_R(const char* classPath,
                                                                  const char* methodName);

    // "([Ljava/lang/String;)[I": the texts (UTF-8) handed over as a string array, and a copy of
    // the int array the method returns; nullopt when it is missing or returns null.
    std::optional<std::vector<int32_t>>
    getStaticMethodWithStrVectorIntp_R(const char* classPath, const char* methodName,
                                       const std::vector<std::string>& texts);

private:
    Lumo_JniManage() = default;
};
