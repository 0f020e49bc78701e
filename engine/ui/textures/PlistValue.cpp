// Apple XML property lists through pugixml.
#include "engine/ui/textures/PlistValue.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <cstdlib>
#include <pugixml.hpp>

namespace engine {

namespace {

std::optional<PlistValue> convert(const pugi::xml_node& node, const std::string& what, int depth) {
    if (depth > 64) {
        logError("plist \"%s\": nesting too deep", what.c_str());
        return std::nullopt;
    }
    std::string name = node.name();
    using T = PlistValue::Type;
    if (name == "string" || name == "date" || name == "data") {
        return PlistValue::makeString(node.text().get());
    }
    if (name == "integer") {
        return PlistValue::makeString(node.text().get(), T::Integer);
    }
    if (name == "real") {
        return PlistValue::makeString(node.text().get(), T::Real);
    }
    if (name == "true" || name == "false") {
        return PlistValue::makeString(name, T::Boolean);
    }
    if (name == "array") {
        std::vector<PlistValue> items;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            auto v = convert(child, what, depth + 1);
            if (!v) {
                return std::nullopt;
            }
            items.push_back(std::move(*v));
        }
        return PlistValue::makeArray(std::move(items));
    }
    if (name == "dict") {
        std::map<std::string, PlistValue> members;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            if (std::string(child.name()) != "key") {
                logError("plist \"%s\": <%s> where a <key> was expected", what.c_str(),
                         child.name());
                return std::nullopt;
            }
            std::string key = child.text().get();
            pugi::xml_node valueNode = child.next_sibling();
            while (valueNode && valueNode.type() != pugi::node_element) {
                valueNode = valueNode.next_sibling();
            }
            if (!valueNode) {
                logError("plist \"%s\": key \"%s\" has no value", what.c_str(), key.c_str());
                return std::nullopt;
            }
            auto v = convert(valueNode, what, depth + 1);
            if (!v) {
                return std::nullopt;
            }
            members[key] = std::move(*v);
            child = valueNode;
        }
        return PlistValue::makeDict(std::move(members));
    }
    logError("plist \"%s\": unknown element <%s>", what.c_str(), name.c_str());
    return std::nullopt;
}

} // namespace

std::optional<PlistValue> PlistValue::parse(const std::string& xml, const std::string& what) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        logError("plist \"%s\": XML error at offset %td: %s", what.c_str(), result.offset,
                 result.description());
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("plist");
    if (!root) {
        logError("plist \"%s\": no <plist> root element", what.c_str());
        return std::nullopt;
    }
    pugi::xml_node value = root.first_child();
    while (value && value.type() != pugi::node_element) {
        value = value.next_sibling();
    }
    if (!value) {
        logError("plist \"%s\": empty <plist>", what.c_str());
        return std::nullopt;
    }
    return convert(value, what, 0);
}

const PlistValue* PlistValue::get(const std::string& key) const {
    if (m_type != Type::Dict) {
        return nullptr;
    }
    auto it = m_dict.find(key);
    return it == m_dict.end() ? nullptr : &it->second;
}

std::optional<std::string> PlistValue::asString() const {
    if (m_type == Type::Dict || m_type == Type::Array) {
        return std::nullopt;
    }
    return m_text;
}

std::optional<double> PlistValue::asNumber() const {
    if (m_type == Type::Boolean) {
        return m_text == "true" ? 1.0 : 0.0;
    }
    if (m_type == Type::Dict || m_type == Type::Array || m_text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(m_text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r')) {
        ++end;
    }
    if (errno != 0 || end == m_text.c_str() || (end && *end != '\0')) {
        return std::nullopt;
    }
    return v;
}

std::optional<bool> PlistValue::asBool() const {
    if (m_type == Type::Boolean || m_type == Type::String) {
        if (m_text == "true") {
            return true;
        }
        if (m_text == "false") {
            return false;
        }
    }
    if (m_type == Type::Integer) {
        auto n = asNumber();
        if (n) {
            return *n != 0.0;
        }
    }
    return std::nullopt;
}

PlistValue PlistValue::makeString(std::string s, Type t) {
    PlistValue v;
    v.m_type = t;
    v.m_text = std::move(s);
    return v;
}

PlistValue PlistValue::makeDict(std::map<std::string, PlistValue> d) {
    PlistValue v;
    v.m_type = Type::Dict;
    v.m_dict = std::move(d);
    return v;
}

PlistValue PlistValue::makeArray(std::vector<PlistValue> a) {
    PlistValue v;
    v.m_type = Type::Array;
    v.m_array = std::move(a);
    return v;
}

std::optional<std::vector<double>> parsePlistNumbers(const std::string& text, size_t count) {
    // Accepts exactly the brace shapes "{a,b}" and "{{a,b},{c,d}}".
    std::string shape;
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++p;
            continue;
        }
        if (c == '{' || c == '}' || c == ',') {
            shape += c;
            ++p;
            continue;
        }
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) {
            return std::nullopt;
        }
        numbers.push_back(v);
        shape += 'n';
        p = end;
    }
    if (count == 2 && shape == "{n,n}") {
        return numbers;
    }
    if (count == 4 && shape == "{{n,n},{n,n}}") {
        return numbers;
    }
    return std::nullopt;
}

} // namespace engine
