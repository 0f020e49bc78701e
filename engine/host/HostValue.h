// One value crossing the host boundary: an argument or a result of a host method.
// The shapes are those of the Java side: int, boolean, double, string and the two array kinds.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

// Value shapes of host methods, with their signature letters: Void "V" (results only), Int "I",
// Boolean "Z", Double "D", String "Ljava/lang/String;", StringArray "[Ljava/lang/String;",
// IntArray "[I". The three reference shapes may be null, as in Java.
enum class HostType { Void, Int, Boolean, Double, String, StringArray, IntArray };

// "int", "boolean", ... for log lines and test output.
const char* hostTypeName(HostType type);

// A value type: copies are deep, arrays carry their own length. Reading a value as a shape it
// does not have is a programmer error (asserted; release builds read 0, false or null).
class HostValue {
public:
    // The void value: the result of a method returning nothing.
    HostValue() = default;

    static HostValue ofInt(int32_t value);
    static HostValue ofBoolean(bool value);
    static HostValue ofDouble(double value);
    static HostValue ofString(std::string utf8);
    static HostValue ofStringArray(std::vector<std::string> utf8Texts);
    static HostValue ofIntArray(std::vector<int32_t> values);
    // A Java null of a reference shape (String, StringArray or IntArray).
    static HostValue null(HostType referenceType);

    HostType type() const { return m_type; }
    bool isNull() const { return m_null; }

    int32_t toInt() const;
    bool toBoolean() const;
    double toDouble() const;
    // Null for a Java null; the pointer lives as long as this value.
    const std::string* string() const;
    const std::vector<std::string>* stringArray() const;
    const std::vector<int32_t>* intArray() const;

    // "int 3", "string \"abc\"", "string[] null", "int[2] {1, 2}": for logs and test failures.
    std::string describe() const;

    bool operator==(const HostValue& other) const = default;

private:
    HostType m_type = HostType::Void;
    bool m_null = false;
    int32_t m_int = 0;
    bool m_boolean = false;
    double m_double = 0.0;
    std::string m_string;
    std::vector<std::string> m_strings;
    std::vector<int32_t> m_ints;
};

// Writes describe(): readable values in test failures.
inline std::ostream& operator<<(std::ostream& out, const HostValue& value) {
    return out << value.describe();
}

} // namespace engine
