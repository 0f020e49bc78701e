// A host method's JNI signature, such as "(Ljava/lang/String;)V", parsed into value shapes.
#pragma once

#include "engine/host/HostValue.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Only the shapes of HostType are supported; any other signature (long, float, objects other
// than String, nested arrays) does not parse. The text is kept exactly as given: lookups compare
// it byte for byte, as a Java VM does.
class HostSignature {
public:
    // Nullopt when `text` is not a well-formed signature of supported shapes.
    static std::optional<HostSignature> parse(std::string_view text);

    const std::string& text() const { return m_text; }
    const std::vector<HostType>& arguments() const { return m_arguments; }
    HostType result() const { return m_result; }

    // True when `values` has as many values as the signature has arguments, each of its shape.
    bool accepts(std::span<const HostValue> values) const;

private:
    HostSignature() = default;

    std::string m_text;
    std::vector<HostType> m_arguments;
    HostType m_result = HostType::Void;
};

} // namespace engine
