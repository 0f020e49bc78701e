// Host values: construction, checked access and a readable description.
#include "engine/host/HostValue.h"

#include <cassert>
#include <cstdio>
#include <utility>

namespace engine {

const char* hostTypeName(HostType type) {
    switch (type) {
    case HostType::Void:
        return "void";
    case HostType::Int:
        return "int";
    case HostType::Boolean:
        return "boolean";
    case HostType::Double:
        return "double";
    case HostType::String:
        return "string";
    case HostType::StringArray:
        return "string[]";
    case HostType::IntArray:
        return "int[]";
    }
    return "?";
}

HostValue HostValue::ofInt(int32_t value) {
    HostValue v;
    v.m_type = HostType::Int;
    v.m_int = value;
    return v;
}

HostValue HostValue::ofBoolean(bool value) {
    HostValue v;
    v.m_type = HostType::Boolean;
    v.m_boolean = value;
    return v;
}

HostValue HostValue::ofDouble(double value) {
    HostValue v;
    v.m_type = HostType::Double;
    v.m_double = value;
    return v;
}

HostValue HostValue::ofString(std::string utf8) {
    HostValue v;
    v.m_type = HostType::String;
    v.m_string = std::move(utf8);
    return v;
}

HostValue HostValue::ofStringArray(std::vector<std::string> utf8Texts) {
    HostValue v;
    v.m_type = HostType::StringArray;
    v.m_strings = std::move(utf8Texts);
    return v;
}

HostValue HostValue::ofIntArray(std::vector<int32_t> values) {
    HostValue v;
    v.m_type = HostType::IntArray;
    v.m_ints = std::move(values);
    return v;
}

HostValue HostValue::null(HostType referenceType) {
    assert((referenceType == HostType::String || referenceType == HostType::StringArray ||
            referenceType == HostType::IntArray) &&
           "HostValue::null takes a reference shape: String, StringArray or IntArray");
    HostValue v;
    v.m_type = referenceType;
    v.m_null = true;
    return v;
}

int32_t HostValue::toInt() const {
    assert(m_type == HostType::Int && "HostValue::toInt on a value that is not an int");
    return m_type == HostType::Int ? m_int : 0;
}

bool HostValue::toBoolean() const {
    assert(m_type == HostType::Boolean && "HostValue::toBoolean on a value that is not a boolean");
    return m_type == HostType::Boolean && m_boolean;
}

double HostValue::toDouble() const {
    assert(m_type == HostType::Double && "HostValue::toDouble on a value that is not a double");
    return m_type == HostType::Double ? m_double : 0.0;
}

const std::string* HostValue::string() const {
    assert(m_type == HostType::String && "HostValue::string on a value that is not a string");
    return m_type == HostType::String && !m_null ? &m_string : nullptr;
}

const std::vector<std::string>* HostValue::stringArray() const {
    assert(m_type == HostType::StringArray &&
           "HostValue::stringArray on a value that is not a string array");
    return m_type == HostType::StringArray && !m_null ? &m_strings : nullptr;
}

const std::vector<int32_t>* HostValue::intArray() const {
    assert(m_type == HostType::IntArray &&
           "HostValue::intArray on a value that is not an int array");
    return m_type == HostType::IntArray && !m_null ? &m_ints : nullptr;
}

std::string HostValue::describe() const {
    std::string out = hostTypeName(m_type);
    if (m_null) {
        return out + " null";
    }
    switch (m_type) {
    case HostType::Void:
        break;
    case HostType::Int:
        out += ' ';
        out += std::to_string(m_int);
        break;
    case HostType::Boolean:
        out += m_boolean ? " true" : " false";
        break;
    case HostType::Double: {
        char text[40];
        std::snprintf(text, sizeof text, " %.17g", m_double);
        out += text;
        break;
    }
    case HostType::String:
        out += " \"";
        out += m_string;
        out += '"';
        break;
    case HostType::StringArray:
        out = "string[" + std::to_string(m_strings.size()) + "] {";
        for (size_t i = 0; i < m_strings.size(); ++i) {
            out += i ? ", \"" : "\"";
            out += m_strings[i];
            out += '"';
        }
        out += "}";
        break;
    case HostType::IntArray:
        out = "int[" + std::to_string(m_ints.size()) + "] {";
        for (size_t i = 0; i < m_ints.size(); ++i) {
            out += (i ? ", " : "") + std::to_string(m_ints[i]);
        }
        out += "}";
        break;
    }
    return out;
}

} // namespace engine
