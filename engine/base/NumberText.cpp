// Floating-point parsing through the C library's correctly rounded strtof/strtod, run under the
// "C" locale so that a process locale with a decimal comma cannot change what is read.
#include "engine/base/NumberText.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace engine {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool plainDecimal(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const char first = text.front();
    if (first != '-' && first != '.' && first != 'i' && first != 'I' && first != 'n' &&
        first != 'N' && (first < '0' || first > '9')) {
        return false; // white space, '+' and anything else strtod would skip or accept
    }
    const std::string_view digits = first == '-' ? text.substr(1) : text;
    return !(digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'));
}

template <typename T, typename Parse>
bool parse(std::string_view text, T& out, Parse strto) {
    if (!plainDecimal(text)) {
        return false;
    }
    const std::string copy(text); // strtod needs a terminated string
    const locale_t c = cLocale();
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
    errno = 0;
    char* end = nullptr;
    const T value = strto(copy.c_str(), &end);
    const int error = errno;
    if (c) {
        uselocale(previous);
    }
    if (end != copy.c_str() + copy.size()) {
        return false;
    }
    // ERANGE also flags subnormal results, which are exact enough to keep; overflow and a
    // non-zero text that underflowed to zero are out of range.
    if (error == ERANGE && (std::isinf(value) || value == T(0))) {
        return false;
    }
    out = value;
    return true;
}

} // namespace

bool parseFloat(std::string_view text, float& out) {
    return parse(text, out, [](const char* s, char** end) { return std::strtof(s, end); });
}

bool parseDouble(std::string_view text, double& out) {
    return parse(text, out, [](const char* s, char** end) { return std::strtod(s, end); });
}

} // namespace engine
