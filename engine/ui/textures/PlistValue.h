// A parsed Apple XML property list: a tree of dictionaries, arrays and scalars.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One plist value. Dictionaries keep their keys sorted; arrays keep order. Dates and data
// elements are kept as their text.
class PlistValue {
public:
    enum class Type { String, Integer, Real, Boolean, Dict, Array };

    // Parses a whole plist document. Logs an error naming `what` and returns nullopt when the
    // XML is malformed or the document has no <plist> root with one value.
    static std::optional<PlistValue> parse(const std::string& xml, const std::string& what);

    Type type() const { return m_type; }
    bool isDict() const { return m_type == Type::Dict; }
    bool isArray() const { return m_type == Type::Array; }
    bool isString() const { return m_type == Type::String; }

    // Dictionary member or null.
    const PlistValue* get(const std::string& key) const;
    const std::map<std::string, PlistValue>& dict() const { return m_dict; }
    const std::vector<PlistValue>& array() const { return m_array; }

    // Scalar views; a string is converted when it holds a number or "true"/"false".
    std::optional<std::string> asString() const;
    std::optional<double> asNumber() const;
    std::optional<bool> asBool() const;

    static PlistValue makeString(std::string s, Type t = Type::String);
    static PlistValue makeDict(std::map<std::string, PlistValue> d);
    static PlistValue makeArray(std::vector<PlistValue> a);

private:
    Type m_type = Type::String;
    std::string m_text;
    std::map<std::string, PlistValue> m_dict;
    std::vector<PlistValue> m_array;
};

// Parses "{a,b}" or "{{a,b},{c,d}}" (spaces allowed) into 2 or 4 numbers; nullopt when the
// text is not of that shape.
std::optional<std::vector<double>> parsePlistNumbers(const std::string& text, size_t count);

} // namespace engine
