// Decimal number text, the same in every locale and with every C++ library.
#pragma once

#include <string_view>

namespace engine {

// Parses the whole of `text` as a decimal floating-point number in the "C" locale's form
// (optional '-', digits with '.', optional exponent; also "inf" and "nan"), correctly rounded
// to the target type, as std::to_chars writes it. False, and `out` untouched, for empty text,
// leading white space or '+', hexadecimal, trailing characters, or a value outside the type's
// range (overflow, or a non-zero value that rounds to zero).
bool parseFloat(std::string_view text, float& out);
bool parseDouble(std::string_view text, double& out);

} // namespace engine
