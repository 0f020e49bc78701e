// Parsing of JNI method signatures restricted to the host value shapes.
#include "engine/host/HostSignature.h"

namespace engine {
namespace {

constexpr std::string_view kString = "Ljava/lang/String;";

// Reads one value shape at the front of `rest` and consumes it.
std::optional<HostType> takeType(std::string_view& rest) {
    if (rest.empty()) {
        return std::nullopt;
    }
    const char c = rest.front();
    if (c == 'I' || c == 'Z' || c == 'D') {
        rest.remove_prefix(1);
        return c == 'I' ? HostType::Int : c == 'Z' ? HostType::Boolean : HostType::Double;
    }
    if (rest.starts_with(kString)) {
        rest.remove_prefix(kString.size());
        return HostType::String;
    }
    if (rest.starts_with("[I")) {
        rest.remove_prefix(2);
        return HostType::IntArray;
    }
    if (rest.size() > 1 && rest[0] == '[' && rest.substr(1).starts_with(kString)) {
        rest.remove_prefix(1 + kString.size());
        return HostType::StringArray;
    }
    return std::nullopt;
}

} // namespace

std::optional<HostSignature> HostSignature::parse(std::string_view text) {
    HostSignature signature;
    signature.m_text = std::string(text);
    std::string_view rest = text;
    if (rest.empty() || rest.front() != '(') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() != ')') {
        const std::optional<HostType> type = takeType(rest);
        if (!type) {
            return std::nullopt;
        }
        signature.m_arguments.push_back(*type);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    if (rest == "V") {
        signature.m_result = HostType::Void;
        return signature;
    }
    const std::optional<HostType> result = takeType(rest);
    if (!result || !rest.empty()) {
        return std::nullopt;
    }
    signature.m_result = *result;
    return signature;
}

bool HostSignature::accepts(std::span<const HostValue> values) const {
    if (values.size() != m_arguments.size()) {
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].type() != m_arguments[i]) {
            return false;
        }
    }
    return true;
}

} // namespace engine
