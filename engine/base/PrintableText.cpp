// UTF-8 decoding with control characters and broken sequences replaced.
#include "engine/base/PrintableText.h"

#include "engine/base/Utf8Text.h"

namespace engine {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = utf8Decode(text, i, cp);
        if (n == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x2028 || cp == 0x2029) {
            out += ' ';
        } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            out += kReplacement;
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

} // namespace engine
